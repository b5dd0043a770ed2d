"""Ctrl-C during a long call: a real SIGINT sent to a Python process that runs
it raises KeyboardInterrupt before the call has done its work, leaves no
thread behind, and the interpreter calculates on as before.

The signal meets the call while it runs on any machine: the call is held at
one of its stop checks (firtree._core._stop_hook), its chunks in flight, until
the signal has come; the call then goes on, to be stopped at its next check.
What the call had done is told by its progress updates, written by a function
of C (print into a StringIO) that, unlike a function of Python, cannot raise
the pending KeyboardInterrupt before it has written: the last update of a call
that came to its end would show all of its work done. The time from the signal
to the KeyboardInterrupt is printed, not bounded: bench/python_interrupt_held.py
measures it."""

from __future__ import annotations

import json
import os
import signal
import subprocess
import sys
import time

import pytest

# The work is made before the call; the call announces itself at its stop
# check number HOLD_AT and waits there (without the interpreter) until the
# signal has come; then it goes on, to be stopped at its next check.
CHILD = r"""
import functools, io, json, os, signal, sys, threading, time
import numpy as np
import firtree
import firtree._progress

HOLD_AT = 16
call = sys.argv[1]
if call == "calculate_many":
    column = np.full(30_000_000, 0.15)
    run = lambda: firtree.calculate_many({"B2": column})
elif call == "calculate_many, one job":
    column = np.full(30_000_000, 0.15)
    run = lambda: firtree.calculate_many({"B2": column}, jobs=1)
elif call == "calculate_many of texts":
    column, teeth = ["0.15"] * 2_000_000, np.full(2_000_000, 4.0)
    run = lambda: firtree.calculate_many({"B2": column, "Nz": teeth})
elif call == "tolerance":
    run = lambda: firtree.tolerance({"e1": 0.00002, "Gap": "20%", "B2": 0.0005}, samples=1_000_000)
elif call == "tolerance, one job":
    run = lambda: firtree.tolerance({"e1": 0.00002, "Gap": "20%"}, samples=1_000_000, jobs=1)
elif call.startswith("optimize"):
    run = lambda: firtree.optimize("root-force", vary={"B2": (0.1, 0.2), "a": (0.03, 0.05),
                                                       "Zl": (40, 1040)},
                                   allowables={"SectionTotal": 89e6}, starts=100,
                                   jobs=1 if call.endswith("one job") else None)

# Held at the check until the signal came: Python's signal handler writes
# to its wakeup descriptor before any Python code runs.
wakeup, woken = os.pipe()
os.set_blocking(woken, False)
signal.set_wakeup_fd(woken, warn_on_full_buffer=False)
firtree._core._stop_hook = (HOLD_AT, int(sys.argv[2]), wakeup, 60.0)
# The call's progress updates (designs, done, total), one line each.
updates = io.StringIO()
firtree._progress._shown.update = functools.partial(print, file=updates)
threads = len(os.listdir("/proc/self/task"))
try:
    run()
    print(json.dumps({"finished": True}))
except KeyboardInterrupt:
    at = time.monotonic()
    firtree._core._stop_hook = None
    firtree._progress._shown.update = None
    print(json.dumps({
        "at": at,
        "updates": [[int(n) for n in line.split()] for line in updates.getvalue().splitlines()],
        "threads_before": threads,
        "threads_after": len(os.listdir("/proc/self/task")),
        "python_threads": threading.active_count(),
        "after": firtree.calculate()["ToothBending"],
        "many_after": float(firtree.calculate_many({"B2": [0.15, 0.16]})["ToothBending"][0]),
    }))
"""

CALLS = ["calculate_many", "calculate_many, one job", "calculate_many of texts", "tolerance",
         "tolerance, one job", "optimize", "optimize, one job"]


# The designs each batch is given (as in CHILD): its progress has no total.
# A study's progress tells its own.
ASKED = {"calculate_many": 30_000_000, "calculate_many, one job": 30_000_000,
         "calculate_many of texts": 2_000_000}


def interrupted_run(call: str) -> tuple[float, dict]:
    """Runs the call in a child, sends SIGINT once the call is held running;
    the time from the signal to KeyboardInterrupt, and the child's report."""
    announced, announce = os.pipe()
    child = subprocess.Popen([sys.executable, "-c", CHILD, call, str(announce)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=os.environ, pass_fds=[announce])
    os.close(announce)
    try:
        held = os.read(announced, 1)  # b"" when the child ended without
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=120)
    finally:
        child.kill()
        os.close(announced)
    assert held == b"r", f"the call was not held running: {out} {err}"
    assert child.returncode == 0, err
    report = json.loads(out)
    assert "finished" not in report, f"the call ended without KeyboardInterrupt: {report}"
    assert report["threads_after"] == report["threads_before"]
    assert report["python_threads"] == 1
    assert report["after"] == report["many_after"] == 95682507.51044165
    return report["at"] - sent, report


@pytest.mark.parametrize("call", CALLS)
def test_sigint_stops_the_call_before_its_work_is_done(call):
    latency, report = interrupted_run(call)
    print(f"{call}: KeyboardInterrupt {latency * 1000:.0f} ms after SIGINT")
    designs, done, total = report["updates"][-1] if report["updates"] else (0, 0, 0)
    print(f"{call}: last progress update {designs} designs, {done} of {total} done")
    if call in ASKED:
        assert total == 0
        assert designs < ASKED[call], report["updates"]
    else:
        assert 0 < total and done < total, report["updates"]
