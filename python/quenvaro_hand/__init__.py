"""The Quenvaro dexterous hand from Python, through ``hand_ctl session``.

    from quenvaro_hand import Hand

    with Hand("hand-sim-4242") as h:
        h.gesture("rock", wait="done")
        h.angles([90] * 8)
        h.finger("index", bend=30, swing=90)
        h.side("left")
        h.pose("grip", [40, 120, 40, 120, 40, 120, 60, 110])
        h.move("grip", over=0.8)                  # smooth, from the angles carried
        h.move([90] * 8, over=1.5, profile="linear")
        h.stop()

Each call sends one request and blocks until hand_ctl has done it as asked
(``wait``: "none", "ok" or "done"; ``timeout`` how long a 完成 may take, as
"5s"). It returns the events hand_ctl reported, as dicts, or raises a
``HandError`` carrying hand_ctl's exit code and its meaning. Leaving the
``with`` block stops the hand; a KeyboardInterrupt stops it at once, even in
the middle of a wait. One thread at a time may use a Hand.
"""

import json
import os
import signal
import subprocess

__all__ = [
    "Hand",
    "HandError",
    "UsageError",
    "CannotOpenError",
    "NoAnswerError",
    "RefusedError",
    "NotDoneError",
    "LinkLostError",
]


class HandError(Exception):
    """A request, or the session, did not end as asked.

    ``code`` is hand_ctl's exit code for it, ``meaning`` hand_ctl's words for
    that code, ``errors`` the reasons it printed, ``events`` what it reported.
    """

    def __init__(self, code, meaning, errors=(), events=()):
        self.code = code
        self.meaning = meaning
        self.errors = list(errors)
        self.events = list(events)
        reason = "; ".join(self.errors) or meaning
        super().__init__(f"{reason} (code {code}: {meaning})")


class UsageError(HandError):
    """Code 2: a request hand_ctl cannot use; nothing was sent for it."""


class CannotOpenError(HandError):
    """Code 3: the port cannot be opened, or there is none to choose."""


class NoAnswerError(HandError):
    """Code 4: the board did not answer in time."""


class RefusedError(HandError):
    """Code 5: the board refused the command (无效命令, 参数错误 or 忙)."""


class NotDoneError(HandError):
    """Code 6: no 完成 before the timeout."""


class LinkLostError(HandError):
    """Code 7: the link was lost; the session has ended."""


_ERROR_BY_CODE = {
    2: UsageError,
    3: CannotOpenError,
    4: NoAnswerError,
    5: RefusedError,
    6: NotDoneError,
    7: LinkLostError,
}


def _error(code, meaning, errors, events):
    return _ERROR_BY_CODE.get(code, HandError)(code, meaning, errors, events)


class Hand:
    """One ``hand_ctl -p PORT session``, open from ``open()`` (or entering
    the ``with`` block) to ``close()`` (or leaving it).

    ``port``: a device, a link or a published board's name; None for the one
    port present. ``hand_ctl``: the program, else $QUENVARO_HAND_CTL, else
    "hand_ctl" on PATH. ``wait`` and ``timeout``: the defaults of every call.
    """

    def __init__(self, port=None, hand_ctl=None, wait="ok", timeout="5s"):
        self.port = port
        self.hand_ctl = hand_ctl or os.environ.get("QUENVARO_HAND_CTL", "hand_ctl")
        self.wait = wait
        self.timeout = timeout
        self.returncode = None
        self._process = None
        self._exit = {}  # hand_ctl's last object, once it came

    def open(self):
        """Starts hand_ctl and waits for the board to answer its probe.
        Raises HandError (CannotOpenError, NoAnswerError) when it does not."""
        args = [self.hand_ctl, "--wait", self.wait, "--timeout", self.timeout]
        if self.port is not None:
            args += ["-p", self.port]
        # Its own process group: a Ctrl-C reaches only Python, which then
        # passes one signal on (a second would end hand_ctl before its stop).
        self._process = subprocess.Popen(
            args + ["session"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            encoding="utf-8",
            start_new_session=True,
        )
        try:
            self._answer()
        except BaseException:
            self._end(interrupted=False, stop=False)
            raise
        return self

    def close(self, stop=True):
        """Stops the hand (unless ``stop`` is false), ends the session and
        waits for hand_ctl; its exit code."""
        self._end(interrupted=False, stop=stop)
        return self.returncode

    def __enter__(self):
        return self.open()

    def __exit__(self, exc_type, exc, traceback):
        self._end(interrupted=exc_type is not None and issubclass(exc_type, KeyboardInterrupt),
                  stop=True)
        return False

    def gesture(self, name, wait=None, timeout=None):
        """A gesture by its command name ("rock") or its label ("石头")."""
        return self.request("gesture", wait, timeout, name=name)

    def angles(self, angles, wait=None, timeout=None):
        """The eight servo angles, 0 to 180, in servo order."""
        return self.request("angles", wait, timeout, angles=list(angles))

    def finger(self, finger, bend=None, swing=None, wait=None, timeout=None):
        """One finger's bend (-70 to 70) and swing (60 to 120); one not
        given stays as it was."""
        fields = {"finger": finger}
        if bend is not None:
            fields["bend"] = bend
        if swing is not None:
            fields["swing"] = swing
        return self.request("finger", wait, timeout, **fields)

    def side(self, side, wait=None, timeout=None):
        """"right" or "left"."""
        return self.request("side", wait, timeout, side=side)

    def pose(self, name, angles):
        """Names eight angles (0 to 180, in servo order) for move(); sends
        nothing. ``name`` is one word that is not a command."""
        return self.request("pose", name=name, angles=list(angles))

    def move(self, target, over, profile="smooth", wait=None, timeout=None):
        """From the angles carried to ``target``, eight angles or a pose's
        name, taking ``over`` seconds (or a time as "800ms"): a direct frame
        every 10 ms while any angle changes, the target's exact frame last.
        ``profile``: "smooth" starts and ends at zero speed, "linear" keeps
        one speed. After a gesture it starts from the angles last sent, not
        from the gesture's pose, which the board alone knows."""
        fields = {"pose": target} if isinstance(target, str) else {"angles": list(target)}
        if not isinstance(over, str):
            over = f"{round(over * 1000)}ms"
        return self.request("move", wait, timeout, over=over, profile=profile, **fields)

    def stop(self, wait=None, timeout=None):
        return self.request("stop", wait, timeout)

    def repeat(self, wait=None, timeout=None):
        return self.request("repeat", wait, timeout)

    def nop(self, wait=None, timeout=None):
        return self.request("nop", wait, timeout)

    def request(self, cmd, wait=None, timeout=None, **fields):
        """Any request of ``hand_ctl session``; the events it reported."""
        if self._process is None:
            raise HandError(3, "the session is not open")
        line = {"cmd": cmd, **fields}
        if wait is not None:
            line["wait"] = wait
        if timeout is not None:
            line["timeout"] = timeout
        try:
            self._process.stdin.write(json.dumps(line, ensure_ascii=False) + "\n")
            self._process.stdin.flush()
        except BrokenPipeError:
            pass  # hand_ctl has ended; its exit object says why
        return self._answer()

    def _answer(self):
        """Reads up to the next result; its events, or raises."""
        events, errors = [], []
        for text in self._process.stdout:
            event = json.loads(text)
            kind = event.get("kind")
            if kind == "result":
                if event["code"] != 0:
                    raise _error(event["code"], event["meaning"], errors, events)
                return events
            if kind == "error":
                errors.append(event["text"])
            elif kind == "exit":
                self._exit = event
            else:
                events.append(event)
        # hand_ctl ended without answering: its exit code says why.
        code = self._process.wait()
        meaning = self._exit.get("meaning", "hand_ctl ended")
        if code < 0:
            code, meaning = 128 - code, f"hand_ctl ended by signal {-code}"
        raise _error(code, meaning, errors, events)

    def _end(self, interrupted, stop):
        process, self._process = self._process, None
        if process is None:
            return
        try:
            if interrupted:
                # At once, even in the middle of a wait: hand_ctl makes the
                # stop its next frame.
                process.send_signal(signal.SIGINT)
            elif stop and process.poll() is None:
                self._process = process
                try:
                    self.request("stop")
                except HandError:
                    pass  # the session's end below reports what is left
                finally:
                    self._process = None
        finally:
            try:
                process.stdin.close()
            except BrokenPipeError:
                pass
            for _ in process.stdout:
                pass  # the rest of the session's answers
            self.returncode = process.wait()
            process.stdout.close()
