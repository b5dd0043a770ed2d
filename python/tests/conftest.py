"""Shared helpers: the firtree-calc of the same build, run on CSV rows."""

from __future__ import annotations

import csv
import io
import json
import os
import subprocess
import tempfile
import threading
import time
from collections.abc import Callable

import pytest
from hypothesis import settings
from hypothesis.database import DirectoryBasedExampleDatabase

# Property tests: fixed examples under CI (CI set to anything but "false"),
# so that a run there is repeatable; new random ones in development, with the
# failures found kept in a database outside the repository (CTest puts it in
# the build tree) and tried first next time.
os.environ.setdefault("HYPOTHESIS_STORAGE_DIRECTORY",
                      os.path.join(tempfile.gettempdir(), "firtree-hypothesis"))
settings.register_profile("ci", derandomize=True, database=None, print_blob=True)
settings.register_profile("dev", database=DirectoryBasedExampleDatabase(
    os.environ.get("FIRTREE_HYPOTHESIS_DB") or os.path.join(tempfile.gettempdir(), "firtree-hypothesis",
                                                            "examples")))
settings.load_profile("ci" if os.environ.get("CI", "false").lower() not in ("", "false", "0") else "dev")


@pytest.fixture(scope="session")
def firtree_calc() -> str:
    path = os.environ.get("FIRTREE_CALC")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("FIRTREE_CALC must name the built firtree-calc (CTest sets it)")
    return path


def csv_text(names: list[str], rows: list[list[str]]) -> str:
    out = io.StringIO()
    # Records end in CRLF: Python's writer quotes a cell holding a carriage
    # return only when the line end holds one, and firtree-calc reads a bare
    # carriage return only inside quotes.
    writer = csv.writer(out, lineterminator="\r\n")
    writer.writerow(names)
    writer.writerows(rows)
    return out.getvalue()


def run_batch(firtree_calc: str, names: list[str], rows: list[list[str]], mark: str,
              fmt: str = "csv") -> list:
    """firtree-calc --csv - --exact on the rows: CSV rows as dicts, or JSON objects."""
    done = subprocess.run(
        [firtree_calc, "--csv", "-", "--exact", "--decimal-mark", mark, "--format", fmt],
        input=csv_text(names, rows).encode(), capture_output=True, check=True, timeout=600)
    text = done.stdout.decode()
    if fmt == "json":
        # JSON Lines end in "\n" alone: str.splitlines would also cut at
        # characters a JSON string holds as they are (U+0085, U+2028, ...).
        return [json.loads(line) for line in text.split("\n") if line]
    return list(csv.DictReader(io.StringIO(text)))


def runs_beside_other_threads(work: Callable[[], object]) -> bool:
    """Whether another Python thread keeps running while work() runs on its
    own thread: the thread wakes from a short sleep long before work() ends,
    which it cannot while work() holds the interpreter lock."""
    times = {}

    def timed():
        times["start"] = time.monotonic()
        work()
        times["end"] = time.monotonic()

    worker = threading.Thread(target=timed)
    worker.start()
    time.sleep(0.2)
    times["other"] = time.monotonic()
    worker.join()
    return times["end"] - times["other"] > 0.5 * (times["end"] - times["start"])
