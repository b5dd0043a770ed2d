"""Shared helpers: the firtree-calc of the same build, run on CSV rows; runs met
while they run."""

from __future__ import annotations

import contextlib
import csv
import io
import json
import os
import subprocess
import tempfile
import threading
import time
from collections.abc import Callable, Iterator

import pytest
from hypothesis import settings
from hypothesis.database import DirectoryBasedExampleDatabase

import firtree

# Property tests: fixed examples under CI (CI set to anything but "false"),
# so that a run there is repeatable; new random ones in development, with the
# failures found kept in a database outside the repository (CTest puts it in
# the build tree) and tried first next time. Neither puts a time limit on an
# example: how long one takes depends on the machine and its load.
os.environ.setdefault("HYPOTHESIS_STORAGE_DIRECTORY",
                      os.path.join(tempfile.gettempdir(), "firtree-hypothesis"))
settings.register_profile("ci", derandomize=True, database=None, print_blob=True, deadline=None)
settings.register_profile("dev", deadline=None, database=DirectoryBasedExampleDatabase(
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


@contextlib.contextmanager
def stop_hook(check: int, announce: int, resume: int, give_up: float) -> Iterator[None]:
    """Holds the runs started meanwhile at their check-th stop check: each
    writes a byte to announce and waits, without the interpreter, for one
    from resume (TimeoutError after give_up seconds)."""
    firtree._core._stop_hook = (check, announce, resume, give_up)
    try:
        yield
    finally:
        firtree._core._stop_hook = None


# How long a run waits for the other thread before it gives up: only reached
# when the run keeps the interpreter, so that the test fails, not hangs.
GIVE_UP_AFTER = 60.0


def runs_beside_other_threads(work: Callable[[], object]) -> bool:
    """Whether another Python thread runs while work() runs on a thread of its
    own: the run waits at its first stop check, without the interpreter, until
    this thread has read its announcement and answered. A run that kept the
    interpreter would leave this thread no moment to do so, and give up with
    TimeoutError; a work() that never reaches a stop check is not met either."""
    announced, announce = os.pipe()
    resume, resumed = os.pipe()
    failures: list[BaseException] = []

    def run() -> None:
        try:
            work()
        except BaseException as failure:  # raised again on the test's thread
            failures.append(failure)
        finally:
            os.write(announce, b"d")  # ended: unblocks the read below if no run announced

    try:
        with stop_hook(1, announce, resume, GIVE_UP_AFTER):
            worker = threading.Thread(target=run)
            worker.start()
            ran_beside = os.read(announced, 1) == b"r"
            os.write(resumed, b"r")
            worker.join()
    finally:
        for fd in (announced, announce, resume, resumed):
            os.close(fd)
    if failures and not isinstance(failures[0], TimeoutError):
        raise failures[0]
    return ran_beside and not failures
