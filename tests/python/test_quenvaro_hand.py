"""quenvaro_hand against the headless simulator: what reaches the board (its
--record), the exceptions and their codes, and the stop at the end.

Needs QUENVARO_HAND_CTL and HAND_SIM (the built programs); ctest sets both.
"""

import os
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from quenvaro_hand import (CannotOpenError, Hand, HandError, LinkLostError,
                           NoAnswerError, RefusedError, UsageError)

HAND_SIM = os.environ.get("HAND_SIM", "hand_sim")
NOP = "AA 00 00 00"
STOP = "AA FF 00 FF"


def direct(angles):
    """The direct frame of eight angles, as hex."""
    check = 0xF0 ^ 0x08
    for a in angles:
        check ^= a
    return " ".join(f"{b:02X}" for b in [0xAA, 0xF0, 0x08, *angles, check])


def angles_of(frame):
    return [int(b, 16) for b in frame.split()[3:11]]


class Simulator:
    """hand_sim --headless in its own runtime directory, which hand_ctl
    then shares."""

    def __init__(self, directory, *flags):
        self.record = os.path.join(directory, "received.txt")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=directory)
        self.process = subprocess.Popen(
            [HAND_SIM, "--headless", "--record", self.record, *flags],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env,
            encoding="utf-8")
        self.port = self.process.stdout.readline().strip()

    def received(self):
        """The frames after the probe's nops, once the board has ended."""
        self.end()
        with open(self.record, encoding="utf-8") as record:
            frames = [line.strip() for line in record]
        first = next((i for i, f in enumerate(frames) if f != NOP), len(frames))
        assert first > 0, "no nop first"
        return frames[first:]

    def end(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=20)
        self.process.stdout.close()


class HandAgainstSim(unittest.TestCase):
    def setUp(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.dir = directory.name
        self.saved_env = os.environ.get("XDG_RUNTIME_DIR")
        os.environ["XDG_RUNTIME_DIR"] = self.dir  # where hand_ctl finds the board
        self.addCleanup(self.restore_env)

    def restore_env(self):
        if self.saved_env is None:
            os.environ.pop("XDG_RUNTIME_DIR", None)
        else:
            os.environ["XDG_RUNTIME_DIR"] = self.saved_env

    def start_sim(self, *flags):
        sim = Simulator(self.dir, *flags)
        self.addCleanup(sim.end)
        self.assertTrue(sim.port, "the simulator published no port")
        return sim

    def test_each_call_sends_the_one_shot_frame_and_leaving_stops(self):
        sim = self.start_sim()
        with Hand(sim.port) as h:
            events = h.gesture("rock", wait="done")
            self.assertIn("完成", [e.get("status_name") for e in events])
            h.angles([90] * 8)
            h.finger("index", bend=30, swing=90)
            h.side("left")
            h.stop()
        self.assertEqual(h.returncode, 0)
        self.assertEqual(sim.received(), [
            "AA 01 00 01",
            "AA F0 08 5A 5A 5A 5A 5A 5A 5A 5A F8",
            "AA F0 08 78 3C 5A 5A 5A 5A 5A 5A BC",
            "AA F1 01 02 F2",
            STOP,
            STOP,  # leaving the block
        ])

    def test_a_failed_request_raises_its_code_and_the_session_goes_on(self):
        sim = self.start_sim()
        with Hand(sim.port) as h:
            with self.assertRaises(RefusedError) as refused:
                h.repeat()  # nothing to repeat yet
            self.assertEqual(refused.exception.code, 5)
            self.assertIn("refused", refused.exception.meaning)
            self.assertTrue(any("参数错误" in e for e in refused.exception.errors))
            with self.assertRaises(UsageError) as usage:
                h.angles([90] * 7)
            self.assertEqual(usage.exception.code, 2)
            with self.assertRaises(UsageError):
                h.gesture("wave")
            h.gesture("石头")
        self.assertEqual(h.returncode, 0)
        self.assertEqual(sim.received(), ["AA FE 00 FE", "AA 01 00 01", STOP])

    def test_a_move_goes_frame_by_frame_to_its_target_or_a_named_pose(self):
        sim = self.start_sim()
        grip = [40, 120, 40, 120, 40, 120, 60, 110]
        with Hand(sim.port) as h:
            h.pose("grip", grip)
            h.move("grip", over=0.3)
            h.move([90] * 8, over="200ms", profile="linear")
            with self.assertRaises(UsageError):
                h.move("wave", over=0.3)
            with self.assertRaises(UsageError):
                h.move([90] * 7, over=0.3)
        self.assertEqual(h.returncode, 0)
        received = sim.received()
        self.assertEqual(received[-1], STOP)
        frames = received[:-1]
        to_grip = frames[:frames.index(direct(grip)) + 1]
        back = frames[len(to_grip):]
        self.assertGreater(len(to_grip), 2)
        self.assertGreater(len(back), 2)
        self.assertEqual(back[-1], direct([90] * 8))
        # Every servo on its way, never beyond its target.
        for part, start, end in ((to_grip, [90] * 8, grip), (back, grip, [90] * 8)):
            previous = start
            for frame in part:
                angles = angles_of(frame)
                for servo in range(8):
                    low, high = sorted((start[servo], end[servo]))
                    self.assertTrue(low <= angles[servo] <= high, frame)
                    self.assertLessEqual(abs(angles[servo] - end[servo]),
                                         abs(previous[servo] - end[servo]), frame)
                previous = angles

    def test_a_port_that_cannot_be_opened_or_a_silent_board_fails_the_open(self):
        with self.assertRaises(CannotOpenError) as cannot:
            Hand(os.path.join(self.dir, "ttyUSB9")).open()
        self.assertEqual(cannot.exception.code, 3)
        self.assertTrue(cannot.exception.meaning)
        sim = self.start_sim("--silent")
        with self.assertRaises(NoAnswerError) as silent:
            with Hand(sim.port):
                self.fail("entered the block without a board")
        self.assertEqual(silent.exception.code, 4)
        self.assertIsInstance(silent.exception, HandError)

    def test_a_lost_link_raises_on_the_next_request_and_ends_the_session(self):
        sim = self.start_sim()
        with Hand(sim.port) as h:
            h.nop()
            # 断开 now, however long the open and the first nop took.
            sim.process.send_signal(signal.SIGUSR2)
            time.sleep(1)  # the board hangs up meanwhile
            with self.assertRaises(LinkLostError) as lost:
                h.nop()
            self.assertEqual(lost.exception.code, 7)
            self.assertTrue(any("连接中断" in e for e in lost.exception.errors))
        self.assertEqual(h.returncode, 7)

    def test_a_keyboard_interrupt_in_a_wait_stops_the_hand_at_once(self):
        sim = self.start_sim()
        # In the middle of the 完成's wait, or the sleep after it: inside the
        # block either way.
        interrupt = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
        with self.assertRaises(KeyboardInterrupt):
            with Hand(sim.port) as h:
                h.gesture("rock")
                interrupt.start()
                h.angles([10, 20, 30, 40, 50, 60, 70, 80], wait="done", timeout="60s")
                time.sleep(60)  # not reached unless the 完成 came
        interrupt.join()
        self.assertEqual(h.returncode, 130)
        received = sim.received()
        self.assertEqual(received[0], "AA 01 00 01")
        self.assertEqual(received[-1], STOP)


if __name__ == "__main__":
    unittest.main()
