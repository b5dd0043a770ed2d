"""The module's interface: its tables, one design, many designs, the number
texts, and the errors a caller's mistakes give."""

from __future__ import annotations

import math
import pickle
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

import firtree
from conftest import runs_beside_other_threads

READ_ORDER = "Rho n Cl Cb Cp Zl Nz Pu B2 a Rk Alpha S d L L1 e1 e2 R r Gap Ll t".split()
DEFAULT_RESULTS = {  # firtree-calc --exact with the default inputs
    "SectionTension": 61515612.5870101, "SectionBending": 19400000.0,
    "SectionTotal": 80915612.5870101, "ToothBending": 95682507.51044165,
    "ToothShear": 31696068.740518972, "ToothCrushing": 42667784.84300631,
    "FirstPairBending": 191365015.0208833, "FirstPairShear": 25356854.99241518,
    "FirstPairCrushing": 34134227.87440505,
}


def test_tables_list_inputs_in_read_order_and_results_in_display_order():
    assert list(firtree.INPUTS) == READ_ORDER
    assert firtree.INPUTS["Rho"] == ("Rho", "kg/m3", "7850", 'Плотность металла "Р" (кг/м3)', 7850.0)
    assert firtree.INPUTS["B2"].value == 0.15 and firtree.INPUTS["Zl"].unit == ""
    assert list(firtree.RESULTS) == list(DEFAULT_RESULTS)
    assert firtree.RESULTS["ToothShear"] == ("ToothShear", "Pa", "Напряжение среза (Па)")
    with pytest.raises(TypeError):
        firtree.INPUTS["Rho"] = None  # read-only


def test_defaults_give_the_nine_results_of_firtree_calc():
    assert firtree.calculate() == DEFAULT_RESULTS
    # Texts, numbers and the default's own text all give the same design.
    assert firtree.calculate({"Rho": "7850"}, n=3000, B2=" 0,15", mark=",") == DEFAULT_RESULTS
    assert firtree.calculate(Nz="5") == firtree.calculate(Nz=5) == firtree.calculate(Nz=np.float32(5))


@pytest.mark.parametrize("inputs, mark, error, message, name, step", [
    ({"e1": 0}, ".", firtree.EZeroDivide, "Floating point division by zero", None, 29),
    ({"B2": "0"}, ".", firtree.EZeroDivide, "Floating point division by zero", None, 7),
    ({"Zl": 0}, ".", firtree.EZeroDivide, "Floating point division by zero", None, 25),
    ({"B2": 0, "Cl": 0, "Cb": 0, "Cp": 0}, ".", firtree.EInvalidOp,
     "Invalid floating point operation", None, 7),
    ({"Rho": 1e308}, ".", firtree.EOverflow, "Floating point overflow", None, 2),
    ({"Rho": "1e400"}, ".", firtree.EOverflow, "Floating point overflow", "Rho", None),
    ({"B2": "0,15"}, ".", firtree.EConvertError, "'0,15' is not a valid floating point value", "B2", None),
    ({"B2": "0.15"}, ",", firtree.EConvertError, "'0.15' is not a valid floating point value", "B2", None),
    ({"B2": ""}, ".", firtree.EConvertError, "'' is not a valid floating point value", "B2", None),
    # The first failing input in read order wins, whatever order they come in.
    ({"t": "x", "e1": 0, "Rho": "y"}, ".", firtree.EConvertError,
     "'y' is not a valid floating point value", "Rho", None),
])
def test_failures_raise_the_mirrored_class_with_message_input_and_step(inputs, mark, error, message, name, step):
    with pytest.raises(error) as caught:
        firtree.calculate(inputs, mark=mark)
    failure = caught.value
    assert type(failure) is error
    assert (str(failure), failure.message, failure.input, failure.step) == (message, message, name, step)
    # Survives pickling, as it does when a Dask worker sends it back.
    again = pickle.loads(pickle.dumps(failure))
    assert (type(again), again.message, again.input, again.step) == (error, message, name, step)


def test_failure_classes_are_also_the_builtin_kinds():
    assert issubclass(firtree.EConvertError, ValueError)
    assert issubclass(firtree.EZeroDivide, ZeroDivisionError)
    assert issubclass(firtree.EOverflow, OverflowError)
    assert issubclass(firtree.EInvalidOp, firtree.EMathError)
    for cls in (firtree.EConvertError, firtree.EMathError):
        assert issubclass(cls, firtree.Error)
    assert not issubclass(firtree.EConvertError, firtree.EMathError)


NAN, INF = float("nan"), float("inf")


class Endless:
    """A sequence of 10^12 copies of one cell."""

    def __init__(self, cell):
        self.cell = cell

    def __len__(self):
        return 10**12

    def __getitem__(self, row):
        if row >= 10**12:
            raise IndexError(row)
        return self.cell


@pytest.mark.parametrize("call, error, words", [
    (lambda: firtree.calculate(Rhoo=1), TypeError, "unexpected keyword argument 'Rhoo'"),
    (lambda: firtree.calculate({"rho": 1}), ValueError, "unknown input 'rho'"),
    (lambda: firtree.calculate({"Rho": 1}, Rho=2), TypeError, "'Rho' is given twice"),
    (lambda: firtree.calculate([("Rho", 1)]), TypeError, "mapping"),
    (lambda: firtree.calculate(Rho=None), TypeError, "input 'Rho': expected a str or a real number, got NoneType"),
    (lambda: firtree.calculate(Rho=b"7850"), TypeError, "got bytes"),
    (lambda: firtree.calculate(Rho=True), TypeError, "got bool"),
    (lambda: firtree.calculate(Rho=np.True_), TypeError, "got bool"),
    (lambda: firtree.format_result_value(np.False_), TypeError, "value must be a real number, not bool"),
    (lambda: firtree.calculate(Rho=1j), TypeError, "got complex"),
    (lambda: firtree.calculate(Rho=NAN), ValueError, "input 'Rho': nan"),
    (lambda: firtree.calculate(e1=-INF), ValueError, "input 'e1': -inf"),
    (lambda: firtree.calculate(Rho=10**400), OverflowError, "beyond the double range"),
    (lambda: firtree.calculate(mark=""), ValueError, "decimal mark"),
    (lambda: firtree.calculate(mark=".."), ValueError, "decimal mark"),
    (lambda: firtree.calculate(mark="5"), ValueError, "decimal mark"),
    (lambda: firtree.calculate(mark="é"), ValueError, "decimal mark"),
    (lambda: firtree.calculate(mark=44), TypeError, "decimal mark"),
    (lambda: firtree.parse_input_value(7850), TypeError, "must be a str"),
    (lambda: firtree.format_result_value(NAN), ValueError, "finite"),
    (lambda: firtree.format_result_value(INF), ValueError, "finite"),
    (lambda: firtree.format_result_value("1"), TypeError, "real number"),
    (lambda: firtree.calculate_many([1, 2]), TypeError, "mapping"),
    (lambda: firtree.calculate_many({}), ValueError, "at least one input"),
    (lambda: firtree.calculate_many({"Rho": [1, 2], "n": [1]}), ValueError, "Rho has 2, n has 1"),
    (lambda: firtree.calculate_many({"Rho": [1], "zz": [1]}), ValueError, "unknown input 'zz'"),
    (lambda: firtree.calculate_many({"Rho": 7850}), TypeError, "expected a column"),
    (lambda: firtree.calculate_many({"Rho": "7850"}), TypeError, "expected a column"),
    (lambda: firtree.calculate_many({"Rho": [1, "2"]}), TypeError, "row 1: a column holds numbers or texts"),
    (lambda: firtree.calculate_many({"Rho": ["1", 2.0]}), TypeError, "row 1: expected str"),
    (lambda: firtree.calculate_many({"Rho": np.array([True])}), TypeError, "bool"),
    (lambda: firtree.calculate_many({"Rho": np.array([1j])}), TypeError, "complex"),
    (lambda: firtree.calculate_many({"Rho": np.array([b"1"])}), TypeError, "S1"),
    (lambda: firtree.calculate_many({"Rho": np.ones((2, 2))}), ValueError, "shape (2, 2)"),
    (lambda: firtree.calculate_many({"Rho": [1]}, jobs=0), ValueError, "jobs must be from 1 to 1,024"),
    (lambda: firtree.calculate_many({"Rho": [1]}, jobs=1025), ValueError, "jobs must be from 1 to 1,024"),
    (lambda: firtree.tolerance({"e1": 1e-5}, jobs=2**40), ValueError, "jobs must be from 1 to 1,024"),
    (lambda: firtree.calculate_many({"Rho": [1]}, jobs=1.5), TypeError, "jobs must be None or an int"),
    (lambda: firtree.calculate_many({"Rho": [1]}, mark=","*2), ValueError, "decimal mark"),
    # A str with no UTF-8 (a lone surrogate, or a byte kept by errors='surrogateescape'):
    # named where it was given, never the binding's signature, never the raw surrogate.
    (lambda: firtree.calculate(B2="0.1\ud800"), ValueError,
     "input 'B2': the text holds a lone surrogate, U+D800 at index 3 (half of a UTF-16 pair)"),
    (lambda: firtree.calculate(B2="\udcff"), ValueError,
     "U+DCFF at index 0 (the byte 0xFF, which is no UTF-8, as errors='surrogateescape' keeps it)"),
    (lambda: firtree.calculate_many({"Rho": ["1", "\ud800"]}), ValueError,
     "input 'Rho', row 1: the text holds a lone surrogate, U+D800 at index 0"),
    (lambda: firtree.calculate_many({"Rho": np.array(["1", "2", "\udc80"], dtype=object)}), ValueError,
     "input 'Rho', row 2: the text holds a lone surrogate, U+DC80 at index 0 (the byte 0x80"),
    (lambda: firtree.calculate_many({"Rho": np.array(["1", "2\udfff"])}), ValueError,
     "input 'Rho', row 1: the text holds a lone surrogate, U+DFFF at index 1"),
    (lambda: firtree.calculate_many({"Rho": np.array([0x110000], dtype="<u4").view("<U1")}), ValueError,
     "input 'Rho', row 0: the text holds U+110000, which is no character"),
    (lambda: firtree.parse_input_value("\ud800"), ValueError, "text: the text holds a lone surrogate"),
    (lambda: firtree.tolerance({"e1": "2\udcff%"}), ValueError, "tolerance of 'e1': the text holds a lone surrogate"),
    (lambda: firtree.solve("B2", "\ud800", 0.5, allowables={"SectionTotal": 1e8}), ValueError,
     "the range of 'B2': the text holds a lone surrogate"),
    (lambda: firtree.optimize("B2", vary={"B2": ("\ud800", 0.2)}, allowables={"SectionTotal": 1e8}),
     ValueError, "the range of 'B2': the text holds a lone surrogate"),
    (lambda: firtree.optimize("\ud800", vary={"B2": (0.1, 0.2)}, allowables={"SectionTotal": 1e8}),
     ValueError, "the objective: the text holds a lone surrogate"),
    (lambda: firtree.solve("B2", 0.1, 0.2, allowables={"\ud800": 1e8}), ValueError,
     "an allowable's name: the text holds a lone surrogate"),
    (lambda: firtree.calculate(mark="\udcff"), ValueError,
     "the decimal mark must be a printable ASCII character other than a digit, a sign or E, not '\\udcff'"),
    # Columns without rows 0, 1, 2, ...: a set, a mapping.
    (lambda: firtree.calculate_many({"B2": {0.15, 0.16}}), TypeError,
     "input 'B2': expected a column (a sequence or an array), got set, which has no order of rows"),
    (lambda: firtree.calculate_many({"B2": {5: 0.15}}), TypeError,
     "input 'B2': expected a column (a sequence or an array), got dict, a mapping"),
    # A column longer than memory holds, of numbers or of texts.
    (lambda: firtree.calculate_many({"B2": Endless(0.15)}), MemoryError,
     "input 'B2': 1,000,000,000,000 rows do not fit in memory"),
    (lambda: firtree.calculate_many({"B2": Endless("0.15")}), MemoryError,
     "input 'B2': 1,000,000,000,000 rows do not fit in memory"),
    # Masked entries have no value: refused, as NaN is.
    (lambda: firtree.calculate_many({"B2": np.ma.array([0.15, 0.16, 0.17], mask=[0, 1, 1])}), ValueError,
     "input 'B2', row 1: the value is masked; a design has no missing inputs"),
    (lambda: firtree.calculate_many({"B2": np.ma.array(["0.15", "x"], mask=[0, 1])}), ValueError,
     "input 'B2', row 1: the value is masked"),
])
def test_mistakes_give_clear_python_errors(call, error, words):
    with pytest.raises(error) as caught:
        call()
    assert not isinstance(caught.value, firtree.Error)
    assert type(caught.value) is error  # not a subclass such as UnicodeEncodeError
    message = str(caught.value)
    assert words in message
    message.encode("utf-8")  # printable anywhere: no lone surrogate of the input in it


@pytest.mark.parametrize("text, mark, value", [
    ("  12.5  ", ".", 12.5), (".E5", ".", 0.0), ("1E", ".", 1.0), ("0,15", ",", 0.15),
    ("-0", ".", -0.0), ("1.7976931348623158e308", ".", 1.7976931348623157e308),
])
def test_parse_input_value_gives_the_double_a_field_holds(text, mark, value):
    got = firtree.parse_input_value(text, mark)
    assert got == value and math.copysign(1, got) == math.copysign(1, value)


@pytest.mark.parametrize("text, error", [
    ("0,15", firtree.EConvertError), ("abc", firtree.EConvertError), ("1e400", firtree.EOverflow),
])
def test_parse_input_value_failures(text, error):
    with pytest.raises(error) as caught:
        firtree.parse_input_value(text)
    assert caught.value.input is None and caught.value.step is None


@pytest.mark.parametrize("value, mark, text", [
    (61515612.587010100, ".", "61515612.5870101"), (0.000099999, ".", "9.9999E-5"),
    (999999999999999.5, ".", "1E15"), (0.15, ",", "0,15"), (19400000, ".", "19400000"),
])
def test_format_result_value_writes_the_display_text(value, mark, text):
    assert firtree.format_result_value(value, mark) == text


def test_one_design_and_its_failures_need_no_numpy():
    # numpy takes longer to import than the rest of a short script: it comes in
    # with the first column of many designs, not with the module.
    script = """
import sys
import firtree
assert firtree.calculate()["ToothBending"] == 95682507.51044165
try:
    firtree.calculate(e1=0)
except firtree.EZeroDivide as error:
    assert error.step > 0
firtree.format_result_value(firtree.parse_input_value("0,15", ","))
firtree.sensitivity()
print(sorted(name for name in sys.modules if name.split(".")[0] in ("numpy", "pandas")))
firtree.calculate_many({"B2": [0.15]})
print("numpy" in sys.modules)
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True)
    assert done.stdout == "[]\nTrue\n"


def test_many_designs_of_length_zero_one_and_100000():
    empty = firtree.calculate_many({"Rho": []})
    assert list(empty) == list(firtree.RESULTS) + ["error", "failure"]
    assert all(len(column) == 0 for column in empty.values())
    assert empty["SectionTension"].dtype == np.float64

    one = firtree.calculate_many({"e1": np.array([0.01])})
    assert {name: one[name][0] for name in firtree.RESULTS} == DEFAULT_RESULTS
    assert list(one["error"]) == [""]

    rows = 100_000
    e1 = np.where(np.arange(rows) % 10 == 3, 0.0, np.linspace(0.008, 0.012, rows))
    many = firtree.calculate_many({"e1": e1, "Nz": ["4"] * rows})
    failed = many["error"] == "Floating point division by zero"
    assert failed.sum() == rows // 10 and (many["error"][~failed] == "").all()
    assert np.isnan(many["ToothBending"][failed]).all()
    for row in (0, 1234, rows - 1):
        assert many["ToothBending"][row] == firtree.calculate(e1=e1[row])["ToothBending"]


def test_many_designs_do_not_depend_on_the_number_of_threads():
    rng = np.random.default_rng(5)
    columns = {"e2": rng.uniform(0, 0.01, 70_000), "Nz": rng.integers(0, 6, 70_000),
               # Texts, a tenth of them no number: converted on the workers too.
               "B2": [("x" if k % 10 == 0 else f"0,{k}") for k in rng.integers(10, 30, 70_000)]}
    one = firtree.calculate_many(columns, mark=",", jobs=1)
    assert 0 < sum(message.startswith("'x'") for message in one["error"]) < 70_000
    for jobs in (None, 3):
        other = firtree.calculate_many(columns, mark=",", jobs=jobs)
        for name in firtree.RESULTS:
            assert np.array_equal(one[name], other[name], equal_nan=True)
        assert list(one["error"]) == list(other["error"])


def test_columns_may_be_lists_tuples_numpy_and_pandas():
    expected = firtree.calculate_many({"Nz": [3.0, 4.0]})
    for column in ([3, 4], (3.0, 4.0), np.array([3, 4], dtype=np.int8), np.array(["3", "4"]),
                   np.array(["3", "4"], dtype=object), pd.Series([3, 4]), pd.Series(["3", "4"]),
                   pd.Series(["3", "4"], dtype="string"), np.array(["3", "x", "4"], dtype=object)[::2],
                   np.ma.array([3, 4]), np.ma.array(["3", "4"], mask=[False, False]),
                   np.array(["3", "4"], dtype=">U2"), np.array([" 3", "x", "4 "])[::2]):
        got = firtree.calculate_many({"Nz": column})
        assert all(np.array_equal(got[name], expected[name]) for name in firtree.RESULTS), column
    frame = pd.DataFrame({"Nz": [3, 4], "e1": ["0.01", "0"]})
    assert list(firtree.calculate_many(frame)["error"]) == ["", "Floating point division by zero"]


def test_frame_has_the_inputs_results_and_errors_under_the_same_index():
    frame = pd.DataFrame({"e1": ["0.01", "0", "x"], "Nz": [4, 4, 4]}, index=[10, 20, 30])
    out = firtree.calculate_frame(frame)
    assert list(out.columns) == ["e1", "Nz"] + list(firtree.RESULTS) + ["error", "failure"]
    assert list(out.index) == [10, 20, 30]
    assert out.loc[10, "ToothBending"] == DEFAULT_RESULTS["ToothBending"]
    assert list(out["error"]) == ["", "Floating point division by zero",
                                  "'x' is not a valid floating point value"]
    pd.testing.assert_frame_equal(firtree.calculate_frame({"e1": ["0.01", "0", "x"], "Nz": [4, 4, 4]}),
                                  out.reset_index(drop=True))


def test_many_designs_leave_the_interpreter_to_other_threads():
    columns = {"e1": np.linspace(0.008, 0.012, 50_000)}
    assert runs_beside_other_threads(lambda: firtree.calculate_many(columns, jobs=1))


@pytest.mark.parametrize("inputs, names, first", [
    ({}, [], None),
    ({"Gap": "0,009"}, ["bearing-face"],
     "the radii R and r and the gap leave a tooth no bearing face: BearingWidth = d − R − r − Gap = -0,002 m"),
    ({"e2": "0,012", "Nz": 4.5}, ["tooth-count", "tooth-taper", "tooth-angle", "shear-offset"],
     "the number of teeth on one side is not a whole number of at least 1: Nz = 4,5"),
])
def test_calculate_carries_the_root_conditions_the_design_breaks(inputs, names, first):
    got = firtree.calculate(inputs, mark=",")
    # Still the dict of the nine stresses, equal to one without the list.
    assert isinstance(got, dict) and list(got) == list(firtree.RESULTS)
    assert got == dict(got)
    assert [check["name"] for check in got.checks] == names
    for check in got.checks:
        assert list(check) == ["name", "quantity", "value", "message"]
        assert isinstance(check["value"], float)
    if first is not None:
        assert got.checks[0]["message"] == first
    # The list goes where the result goes (worker processes take it by pickle).
    again = pickle.loads(pickle.dumps(got))
    assert again == got and again.checks == got.checks


def test_many_designs_name_their_root_conditions_only_when_asked():
    columns = {"Gap": [0.0005, 0.009, 0.0005], "e1": ["0.01", "0.01", "abc"]}
    assert "checks" not in firtree.calculate_many(columns)
    many = firtree.calculate_many(columns, checks=True)
    assert list(many["checks"]) == ["", "bearing-face", ""]
    assert list(firtree.calculate_frame(columns, checks=True)["checks"]) == list(many["checks"])
    assert "checks" not in firtree.calculate_frame(columns).columns
