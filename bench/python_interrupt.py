"""How long firtree.calculate_many takes to raise KeyboardInterrupt after a
SIGINT, for a column of numbers and for a column of texts.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_interrupt.py [ROWS] [RUNS] [UP_TO]

ROWS designs (default 60,000,000) in one column of B2, given as a float64
array, as a list of str, as a numpy array of str or as a numpy array of
str objects (a pandas column of texts gives one); the call runs in a child process, which is sent
SIGINT at a random moment between 0.05 and UP_TO seconds (default 2) after
the call began (the column is made before). Prints, per kind of column, how
many calls ended before the signal and the delays from the signal to the
child's KeyboardInterrupt, apart for signals that came while the columns
were read and while the designs were calculated (told by the run's first
stop check, through firtree._core._stop_hook; a module without it gives the
delays alone): the smallest, the median and the largest of RUNS runs
(default 10).
"""

from __future__ import annotations

import json
import os
import random
import signal
import statistics
import subprocess
import sys
import time

CHILD = r"""
import json, os, sys, threading, time
import numpy as np
import firtree

rows = int(sys.argv[2])
kind = sys.argv[1]
column = (np.full(rows, 0.15) if kind == "numbers" else np.full(rows, "0.15") if kind == "numpy texts"
          else np.full(rows, "0.15", dtype=object) if kind == "object texts" else ["0.15"] * rows)
began = []
if hasattr(firtree._core, "_stop_hook"):
    # The run's first stop check: the columns are read, the designs begin.
    # The run waits there for this thread's answer, a few microseconds.
    announced, announce = os.pipe()
    resume, resumed = os.pipe()

    def answer():
        if os.read(announced, 1):
            began.append(time.monotonic())
            os.write(resumed, b"r")

    threading.Thread(target=answer, daemon=True).start()
    firtree._core._stop_hook = (1, announce, resume, 60.0)
print("ready", flush=True)
try:
    firtree.calculate_many({"B2": column})
    print(json.dumps({"finished": True}))
except KeyboardInterrupt:
    at = time.monotonic()
    print(json.dumps({"at": at, "began": began[0] if began else None,
                      "phases": hasattr(firtree._core, "_stop_hook")}))
"""


def delay(kind: str, rows: int, wait: float) -> tuple[float, bool | None] | None:
    """The seconds from SIGINT to KeyboardInterrupt and whether the designs
    had begun (or the columns were still being read), or None when the call
    ended first."""
    child = subprocess.Popen([sys.executable, "-c", CHILD, kind, str(rows)],
                             stdout=subprocess.PIPE, text=True)
    try:
        if child.stdout is None or child.stdout.readline() != "ready\n":
            raise SystemExit(f"the child did not start ({kind})")
        time.sleep(wait)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=600)
    finally:
        child.kill()
    report = json.loads(out)
    if "finished" in report:
        return None
    if not report["phases"]:
        return report["at"] - sent, None
    return report["at"] - sent, report["began"] is not None and report["began"] < sent


def main() -> None:
    rows = int(sys.argv[1]) if len(sys.argv) > 1 else 60_000_000
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    wait_up_to = float(sys.argv[3]) if len(sys.argv) > 3 else 2.0
    waits = random.Random(1)
    print(f"{rows:,} rows, {runs} runs, {os.cpu_count()} processors")
    for kind in ("numbers", "texts", "numpy texts", "object texts"):
        outcomes = [delay(kind, rows, waits.uniform(0.05, wait_up_to)) for _ in range(runs)]
        met = [outcome for outcome in outcomes if outcome is not None]
        print(f"{kind}: {len(outcomes) - len(met)} of {runs} calls ended before the signal")
        for phase, in_designs in (("reading the columns", False), ("calculating", True),
                                  ("(a module without the hook)", None)):
            delays = sorted(seconds for seconds, began in met if began == in_designs)
            if delays:
                print(f"  {phase:20}: {len(delays):3} signals, {delays[0] * 1000:6.1f} ms smallest, "
                      f"{statistics.median(delays) * 1000:6.1f} ms median, {delays[-1] * 1000:6.1f} ms largest")


if __name__ == "__main__":
    main()
