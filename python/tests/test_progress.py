"""progress=True: a tqdm bar that counts the work, and results that are the same without it."""

from __future__ import annotations

import io
import subprocess
import sys
import threading
from typing import Any

import numpy as np
import pandas as pd
import pytest

import firtree

ROWS = 50_000


def columns() -> dict[str, Any]:
    b2 = np.linspace(0.1, 0.2, ROWS)
    b2[7] = 0.0  # a failing row among them
    return {"B2": b2, "e2": ["0.01"] * ROWS}


def same(a: dict[str, Any], b: dict[str, Any]) -> bool:
    return a.keys() == b.keys() and all(
        np.array_equal(a[k], b[k], equal_nan=a[k].dtype.kind == "f") for k in a)


def final_line(stream: io.StringIO) -> str:
    return stream.getvalue().rstrip("\n").split("\r")[-1]


def test_calculate_many_counts_every_row_and_gives_the_same_results() -> None:
    plain = firtree.calculate_many(columns(), jobs=3)
    for jobs in (1, 3):
        stream = io.StringIO()
        shown = firtree.calculate_many(columns(), jobs=jobs, progress={"file": stream})
        assert same(plain, shown)
        assert f"{ROWS}/{ROWS}" in final_line(stream) and "100%" in final_line(stream)


def test_calculate_frame_passes_progress_on() -> None:
    frame = pd.DataFrame(columns(), index=range(10, 10 + ROWS))
    stream = io.StringIO()
    shown = firtree.calculate_frame(frame, progress={"file": stream})
    pd.testing.assert_frame_equal(shown, firtree.calculate_frame(frame))
    assert f"{ROWS}/{ROWS}" in final_line(stream)


@pytest.mark.parametrize("call, total", [
    (lambda **p: firtree.tolerance({"B2": 0.001, "a": "1%"}, samples=20_000, **p), 4 + 20_000),
    (lambda **p: firtree.solve("B2", 0.05, 0.5, allowables={"SectionTotal": 100e6}, **p), 1001),
    (lambda **p: firtree.optimize("B2", vary={"B2": (0.05, 0.5)},
                                  allowables={"SectionTotal": 100e6}, starts=3, **p), 4),
])
def test_studies_reach_their_total_and_give_the_same_results(call: Any, total: int) -> None:
    stream = io.StringIO()
    shown = call(progress={"file": stream})
    plain = call()
    if "monte_carlo" in plain:
        values = shown["monte_carlo"].pop("values")
        for name, plain_values in plain["monte_carlo"].pop("values").items():
            assert np.array_equal(plain_values, values[name])
    assert shown == plain
    assert f"{total}/{total}" in final_line(stream), stream.getvalue()


def test_a_call_on_another_thread_shows_its_own_bar() -> None:
    stream = io.StringIO()
    got: list[dict[str, Any]] = []
    worker = threading.Thread(
        target=lambda: got.append(firtree.calculate_many(columns(), progress={"file": stream})))
    worker.start()
    worker.join()
    assert same(got[0], firtree.calculate_many(columns()))
    assert f"{ROWS}/{ROWS}" in final_line(stream)


def test_no_progress_imports_no_tqdm_and_a_wrong_value_is_refused() -> None:
    code = ("import sys, firtree; firtree.calculate_many({'B2': [0.15]}); "
            "firtree.tolerance({'B2': 0.001}, samples=10); print('tqdm' in sys.modules)")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert done.stdout.strip() == "False"
    with pytest.raises(TypeError, match="progress must be True, False or a mapping"):
        firtree.calculate_many({"B2": [0.15]}, progress="yes")
