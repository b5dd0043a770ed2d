"""Rows that fail alone in a column (missing values, infinities) and the
columns calculate_frame passes through."""

from __future__ import annotations

import math
import subprocess

import numpy as np
import pandas as pd
import pytest

import firtree

NAN = float("nan")
INF = float("inf")
EMPTY = "'' is not a valid floating point value"


def calc_message(firtree_calc: str, cell: str) -> str:
    """The error cell firtree-calc writes for a B2 cell of this text."""
    out = subprocess.run([firtree_calc, "--csv", "-"], input=f"B2,n\n{cell},3000\n", text=True,
                         capture_output=True, check=True).stdout
    return out.splitlines()[1].rsplit(",", 1)[1]


def test_missing_values_fail_their_row_as_firtree_calc_fails_an_empty_cell(firtree_calc):
    assert calc_message(firtree_calc, "") == EMPTY
    assert calc_message(firtree_calc, "inf") == "'inf' is not a valid floating point value"


@pytest.mark.parametrize("cells, messages", [
    # numbers with NaN, None, pandas' NA, and infinities
    ([0.15, NAN, 0.16], ["", EMPTY, ""]),
    ([0.15, None, 0.16], ["", EMPTY, ""]),
    ([None, 0.15, None], [EMPTY, "", EMPTY]),
    ([0.15, pd.NA, 0.16], ["", EMPTY, ""]),
    (np.array([0.15, INF, -INF]), ["", "'inf' is not a valid floating point value",
                                   "'-inf' is not a valid floating point value"]),
    (pd.array([0.15, None, 0.16], dtype="Float64"), ["", EMPTY, ""]),
    # texts with None, NaN (as pandas reads an empty cell) and pandas' NA
    (["0.15", None, "0.16"], ["", EMPTY, ""]),
    ([None, "0.15", NAN], [EMPTY, "", EMPTY]),
    (np.array(["0.15", pd.NA, "x"], dtype=object), ["", EMPTY, "'x' is not a valid floating point value"]),
    (pd.array(["0.15", None, "0.16"], dtype="string"), ["", EMPTY, ""]),
    ([None, None, None], [EMPTY, EMPTY, EMPTY]),
])
def test_a_missing_value_fails_its_row_alone(cells, messages):
    got = firtree.calculate_many({"B2": cells, "n": [3000, 3000, 3000]})
    assert list(got["error"]) == messages
    for row, message in enumerate(messages):
        if message:
            assert got["failure"][row] == {"class": "EConvertError", "message": message, "input": "B2"}
            assert all(math.isnan(got[name][row]) for name in firtree.RESULTS)
        else:
            design = firtree.calculate(B2=float(np.asarray(cells, dtype=object)[row]), n=3000)
            assert {name: got[name][row] for name in firtree.RESULTS} == dict(design)


def test_the_first_failing_input_in_read_order_is_named():
    # Rho is read before n, n before B2, whatever the order of the columns.
    got = firtree.calculate_many({"B2": [NAN, NAN, "x"], "n": [1.0, INF, 1.0], "Rho": [None, 1.0, 1.0]})
    assert [failure["input"] for failure in got["failure"]] == ["Rho", "n", "B2"]
    assert list(got["error"]) == [EMPTY, "'inf' is not a valid floating point value",
                                  "'x' is not a valid floating point value"]


def test_a_row_far_into_a_long_column_fails_alone():
    rho = np.r_[np.full(1 << 20, 7850.0), 7850.0, INF, 7850.0]
    got = firtree.calculate_many({"Rho": rho}, jobs=4)
    failed = np.flatnonzero(got["error"] != "")
    assert list(failed) == [(1 << 20) + 1]
    assert not np.isnan(got["SectionTension"][(1 << 20) + 2])


def test_the_scalar_face_still_refuses_a_value_that_is_no_number():
    with pytest.raises(ValueError, match="input 'B2': nan is no value a design can have"):
        firtree.calculate(B2=NAN)
    with pytest.raises(TypeError, match="input 'B2': expected a str or a real number, got NoneType"):
        firtree.calculate(B2=None)


@pytest.mark.parametrize("columns, error, words", [
    ({"B2": ["0.1", 2]}, TypeError, "input 'B2', row 'b': expected str, got int"),
    ({"B2": [0.1, "2"]}, TypeError, "input 'B2', row 'b': a column holds numbers or texts, not both "
                                    "(row 'a' is a number, this row a str)"),
    ({"B2": [None, "\udcff"]}, ValueError, "input 'B2', row 'b': the text holds a lone surrogate"),
    ({"B2": np.array(["0.1", "\udcff"])}, ValueError, "input 'B2', row 'b': the text holds"),
])
def test_a_frame_names_rows_by_their_index_labels(columns, error, words):
    with pytest.raises(error, match=words.replace("(", r"\(").replace(")", r"\)")):
        firtree.calculate_frame(pd.DataFrame(columns, index=["a", "b"]))
    # calculate_many names positions.
    with pytest.raises(error, match="row 1"):
        firtree.calculate_many(pd.DataFrame(columns, index=["a", "b"]))


def test_integer_labels_are_named_as_numbers():
    frame = pd.DataFrame({"B2": ["0.1", 2]}, index=np.array([7, 12], dtype=np.int64))
    with pytest.raises(TypeError, match=r"input 'B2', row 12: expected str"):
        firtree.calculate_frame(frame)


@pytest.fixture
def sheet() -> pd.DataFrame:
    """A sheet of designs as a spreadsheet has it: a name column between inputs."""
    return pd.DataFrame({"B2": [0.15, NAN, 0.16], "Design": ["Stage 1, left", "Stage 2", 'x "q"'],
                         "n": ["3000", "3000", pd.NA], "note": [1, None, 3]},
                        index=pd.Index(["r1", "r2", "r3"], name="id"))


def test_a_frame_keeps_its_other_columns_in_place_by_default(sheet):
    out = firtree.calculate_frame(sheet)
    assert list(out.columns) == (["B2", "Design", "n", "note"] + list(firtree.RESULTS)
                                 + ["error", "failure"])
    assert out.index.equals(sheet.index)
    pd.testing.assert_frame_equal(out[list(sheet.columns)], sheet)
    assert list(out["error"]) == ["", EMPTY, EMPTY]
    assert [f and f["input"] for f in out["failure"]] == [None, "B2", "n"]
    assert out.loc["r1", "SectionTension"] == firtree.calculate(B2=0.15, n="3000")["SectionTension"]


def test_keep_names_the_columns_to_pass_through(sheet):
    sheet = sheet.drop(columns=["note"])
    for keep in (["Design"], ("Design",), True):
        out = firtree.calculate_frame(sheet, keep=keep)
        assert list(out["Design"]) == list(sheet["Design"])
        assert list(out.columns)[:3] == ["B2", "Design", "n"]


@pytest.mark.parametrize("keep, error, words", [
    (["Design"], ValueError, "unknown input 'note'; the inputs are Rho, n"),
    (False, ValueError, "unknown input 'Design'"),
    ([], ValueError, "unknown input 'Design'"),
    (["Design", "note", "B2"], ValueError, "keep: 'B2' is an input name"),
    (["Design", "note", "Stage"], ValueError, "keep: 'Stage' is no column of the frame"),
    ("Design", TypeError, "keep: expected True, False or a list of column names, got str"),
])
def test_keep_refuses_what_it_cannot_keep(sheet, keep, error, words):
    with pytest.raises(error, match=words):
        firtree.calculate_frame(sheet, keep=keep)


def test_a_kept_column_named_like_a_result_is_refused(sheet):
    out = firtree.calculate_frame(sheet)
    with pytest.raises(ValueError, match="the column 'SectionTension' has the name of a result column"):
        firtree.calculate_frame(out)
    again = firtree.calculate_frame(out[list(sheet.columns)])
    pd.testing.assert_frame_equal(again.drop(columns=["failure"]), out.drop(columns=["failure"]))


def test_a_frame_of_kept_columns_alone_is_one_default_design_a_row():
    out = firtree.calculate_frame(pd.DataFrame({"Design": ["a", "b"]}))
    assert list(out["Design"]) == ["a", "b"]
    assert list(out["SectionTension"]) == [firtree.calculate()["SectionTension"]] * 2
