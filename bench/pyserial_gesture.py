#!/usr/bin/python3
"""One gesture as an integrator would script it with pyserial: open the
port at 115200, write the rock frame built by hand, wait for its status
response, exit nonzero without it. The yardstick for `hand_ctl -p PORT rock`.

Usage: pyserial_gesture.py PORT
"""
import sys

import serial

ROCK = 0x01


def frame(cmd, payload=b""):
    check = cmd ^ len(payload)
    for byte in payload:
        check ^= byte
    return bytes([0xAA, cmd, len(payload), *payload, check])


with serial.Serial(sys.argv[1], 115200, timeout=0.5) as port:
    port.write(frame(ROCK))
    answer = port.read(4)
if len(answer) != 4 or answer[0] != 0xBB or answer[1] != ROCK or answer[1] ^ answer[2] != answer[3]:
    sys.exit(f"no status response to rock: {answer.hex(' ')}")
sys.exit(answer[2])  # 0 is OK
