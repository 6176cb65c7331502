#!/usr/bin/python3
"""A sequence of poses as an integrator would play it with pyserial: each
`angles A1 .. A8` line written as a direct frame, each `sleep Nms` line a
time.sleep. The yardstick for `hand_ctl run FILE` on the same file.

Usage: pyserial_steps.py PORT FILE
"""
import sys
import time

import serial

DIRECT = 0xF0


def frame(cmd, payload=b""):
    check = cmd ^ len(payload)
    for byte in payload:
        check ^= byte
    return bytes([0xAA, cmd, len(payload), *payload, check])


with open(sys.argv[2], encoding="utf-8") as steps, serial.Serial(sys.argv[1], 115200) as port:
    for line in steps:
        words = line.split()
        if words and words[0] == "angles":
            port.write(frame(DIRECT, bytes(int(a) for a in words[1:])))
        elif words and words[0] == "sleep":
            time.sleep(int(words[1].removesuffix("ms")) / 1000)
