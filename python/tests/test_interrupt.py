"""Ctrl-C during a long call: a real SIGINT sent to a Python process that runs
it raises KeyboardInterrupt within 0.2 s, leaves no thread behind, and the
interpreter calculates on as before."""

from __future__ import annotations

import json
import os
import signal
import subprocess
import sys
import time

import pytest

# Each call would run for many seconds; the work is made before "ready", so
# that the signal finds the call itself running.
CHILD = r"""
import json, os, sys, threading, time
import numpy as np
import firtree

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
    # 1,001 values of Zl with 101 local runs each: many seconds even on a
    # quiet machine with every core.
    run = lambda: firtree.optimize("root-force", vary={"B2": (0.1, 0.2), "a": (0.03, 0.05),
                                                       "Zl": (40, 1040)},
                                   allowables={"SectionTotal": 89e6}, starts=100,
                                   jobs=1 if call.endswith("one job") else None)
threads = len(os.listdir("/proc/self/task"))
print("ready", flush=True)
try:
    run()
    print(json.dumps({"finished": True}))
except KeyboardInterrupt:
    at = time.monotonic()
    print(json.dumps({
        "at": at,
        "threads_before": threads,
        "threads_after": len(os.listdir("/proc/self/task")),
        "python_threads": threading.active_count(),
        "after": firtree.calculate()["ToothBending"],
        "many_after": float(firtree.calculate_many({"B2": [0.15, 0.16]})["ToothBending"][0]),
    }))
"""

CALLS = ["calculate_many", "calculate_many, one job", "calculate_many of texts", "tolerance",
         "tolerance, one job", "optimize", "optimize, one job"]


def interrupted_run(call: str) -> tuple[float, dict]:
    """Runs the call in a child, sends SIGINT 0.5 s in; the latency from the
    signal to KeyboardInterrupt, and the child's report."""
    child = subprocess.Popen([sys.executable, "-c", CHILD, call], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=os.environ)
    try:
        assert child.stdout.readline() == "ready\n", child.stderr.read()
        time.sleep(0.5)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=120)
    finally:
        child.kill()
    assert child.returncode == 0, err
    report = json.loads(out)
    assert "finished" not in report, "the call ended before the signal came"
    assert report["threads_after"] == report["threads_before"]
    assert report["python_threads"] == 1
    assert report["after"] == report["many_after"] == 95682507.51044165
    return report["at"] - sent, report


# A machine busy with other work can keep the child off the processor for
# longer than the bound, whatever the call does; the bound holds for the call
# when one of three tries meets it. Every try must stop cleanly.
TRIES = 3

# Under the address sanitizer every access is checked and a chunk takes
# several times as long: there the call must still stop cleanly, but the
# bound is the unsanitized build's to meet.
SANITIZED = "libasan" in os.environ.get("LD_PRELOAD", "")


@pytest.mark.parametrize("call", CALLS)
def test_sigint_stops_the_call_within_0_2_s(call):
    latencies = []
    for _ in range(TRIES):
        latency, _report = interrupted_run(call)
        latencies.append(latency)
        if latency < 0.2:
            break
    print(f"{call}: KeyboardInterrupt " +
          ", ".join(f"{latency * 1000:.0f} ms" for latency in latencies) + " after SIGINT")
    if not SANITIZED:
        assert min(latencies) < 0.2, latencies
