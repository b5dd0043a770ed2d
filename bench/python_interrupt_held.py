"""How long the long calls of firtree take to raise KeyboardInterrupt after a
SIGINT that meets them in the middle of their work: calculate_many (numbers
and texts), the tolerance study and the optimisation, each on its workers and
with one job.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_interrupt_held.py [RUNS]

Each call runs in a child process and is held at its 16th stop check
(firtree._core._stop_hook) until the signal has come; the time is that from
the signal to the child's KeyboardInterrupt: the call's own checks and the
giving up of its chunks in flight. Prints the smallest, the median and the
largest of RUNS runs (default 10) of each call. The same calls are stopped, with
no bound on the time, by python/tests/test_interrupt.py.
"""

from __future__ import annotations

import json
import os
import signal
import statistics
import subprocess
import sys
import time

CHILD = r"""
import json, os, signal, sys, time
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
elif call.startswith("tolerance"):
    run = lambda: firtree.tolerance({"e1": 0.00002, "Gap": "20%", "B2": 0.0005}, samples=1_000_000,
                                    jobs=1 if call.endswith("one job") else None)
else:
    run = lambda: firtree.optimize("root-force", vary={"B2": (0.1, 0.2), "a": (0.03, 0.05),
                                                       "Zl": (40, 1040)},
                                   allowables={"SectionTotal": 89e6}, starts=100,
                                   jobs=1 if call.endswith("one job") else None)
wakeup, woken = os.pipe()
os.set_blocking(woken, False)
signal.set_wakeup_fd(woken, warn_on_full_buffer=False)
firtree._core._stop_hook = (16, int(sys.argv[2]), wakeup, 60.0)
try:
    run()
    print(json.dumps({"finished": True}))
except KeyboardInterrupt:
    print(json.dumps({"at": time.monotonic()}))
"""

CALLS = ["calculate_many", "calculate_many, one job", "calculate_many of texts", "tolerance",
         "tolerance, one job", "optimize", "optimize, one job"]


def delay(call: str) -> float | None:
    """Seconds from SIGINT to KeyboardInterrupt, or None when the call was not met."""
    announced, announce = os.pipe()
    child = subprocess.Popen([sys.executable, "-c", CHILD, call, str(announce)],
                             stdout=subprocess.PIPE, text=True, pass_fds=[announce])
    os.close(announce)
    try:
        held = os.read(announced, 1)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=600)
    finally:
        child.kill()
        os.close(announced)
    report = json.loads(out) if out else {}
    if held != b"r" or "at" not in report:
        return None
    return float(report["at"]) - sent


def main() -> None:
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    print(f"{runs} runs each, {os.cpu_count()} processors")
    for call in CALLS:
        delays = sorted(d for d in (delay(call) for _ in range(runs)) if d is not None)
        if not delays:
            print(f"{call:24}: never met")
            continue
        print(f"{call:24}: {len(delays):3} stopped, {delays[0] * 1000:6.1f} ms smallest, "
              f"{statistics.median(delays) * 1000:6.1f} ms median, {delays[-1] * 1000:6.1f} ms largest")


if __name__ == "__main__":
    main()
