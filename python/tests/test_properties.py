"""Properties of the module over generated arguments (Hypothesis): one design
equals firtree-calc's, many designs equal one design row by row, and the
studies answer any argument with a result or an error that names it.

The examples are random in development and fixed under CI (conftest.py
chooses the profile); a failure Hypothesis shrank to is kept below as an
explicit example.
"""

from __future__ import annotations

import json
import math
import re
import subprocess

import numpy as np
import pytest
from hypothesis import HealthCheck, assume, example, given, settings
from hypothesis import strategies as st

import firtree
from conftest import run_batch

NAMES = list(firtree.INPUTS)
RESULTS = list(firtree.RESULTS)
MARKS = st.sampled_from([".", ","])

# ---- Values of one input ---------------------------------------------------

# Numbers near each input's default make designs that are calculated; the
# rest reach the failures and the edges of the double range.
FLOAT_DTYPES = [np.float16, np.float32, np.float64, np.longdouble]
INT_DTYPES = [np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32, np.uint64]


@st.composite
def near_default(draw: st.DrawFn, name: str) -> float:
    return firtree.INPUTS[name].value * draw(st.floats(-0.5, 3.0))


def wild_floats() -> st.SearchStrategy[float]:
    """Any finite double: subnormals, +-0, the largest and the tiniest."""
    return st.one_of(st.floats(allow_nan=False, allow_infinity=False),
                     st.sampled_from([0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308,
                                      1.7976931348623157e308, -1.7976931348623157e308]))


def numpy_scalars() -> st.SearchStrategy[object]:
    floats = st.builds(lambda dtype, value: dtype(value), st.sampled_from(FLOAT_DTYPES),
                       st.floats(-6e4, 6e4, allow_nan=False))
    ints = st.sampled_from(INT_DTYPES).flatmap(
        lambda dtype: st.integers(int(np.iinfo(dtype).min), int(np.iinfo(dtype).max)).map(dtype))
    return st.one_of(floats, ints)


@st.composite
def number_text(draw: st.DrawFn, name: str, mark: str) -> str:
    """A number as a user types it: any spelling, sometimes blanks around it,
    sometimes the other mark (which fails)."""
    value = draw(st.one_of(near_default(name), wild_floats()))
    spelling = draw(st.sampled_from([repr, "{:.15g}".format, "{:.3E}".format, "{:f}".format,
                                     "{:.17g}".format]))
    text = spelling(value)
    if draw(st.booleans()):
        text = text.replace(".", mark)
    return draw(st.sampled_from(["", " ", "  "])) + text + draw(st.sampled_from(["", " "]))


# Texts that are no number: control characters, NUL, letters of any script.
ODD_TEXTS = st.text(st.characters(blacklist_categories=("Cs",)), max_size=10)


def one_value(name: str, mark: str) -> st.SearchStrategy[object]:
    return st.one_of(near_default(name), number_text(name, mark), wild_floats(), numpy_scalars(),
                     st.integers(-2**70, 2**70), ODD_TEXTS)


@st.composite
def designs(draw: st.DrawFn) -> tuple[dict[str, object], str]:
    mark = draw(MARKS)
    names = draw(st.lists(st.sampled_from(NAMES), unique=True, max_size=6))
    return {name: draw(one_value(name, mark)) for name in names}, mark


# ---- One design against firtree-calc ----------------------------------------

CLASS_OF_MESSAGE = {"Floating point division by zero": "EZeroDivide",
                    "Invalid floating point operation": "EInvalidOp",
                    "Floating point overflow": "EOverflow"}


def cli_text(value: object, mark: str) -> str:
    """What a user types for a value: a text as it is, a number as the
    shortest text of its double."""
    return value if isinstance(value, str) else repr(float(value)).replace(".", mark)


def visible(text: str) -> str:
    """A text as firtree-calc quotes it on standard error: control characters escaped."""
    named = {"\0": "\\0", "\t": "\\t", "\n": "\\n", "\r": "\\r"}
    return "".join(named.get(c) or (f"\\x{ord(c):02x}" if ord(c) < 0x20 or ord(c) == 0x7f else
                                    f"\\u{ord(c):04x}" if 0x80 <= ord(c) <= 0x9f else c)
                   for c in text)


def outcome(call) -> tuple[str, object]:
    try:
        return "results", call()
    except firtree.Error as failure:
        return "error", failure


def run_one_design(firtree_calc: str, texts: dict[str, str], mark: str) -> dict:
    """firtree-calc's one design, as JSON of the batch's shape: "values", or
    "error" with its class, message and input or step. A command line cannot
    carry a NUL: a design with one runs as a batch of one row."""
    if any("\0" in text for text in texts.values()):
        [row] = run_batch(firtree_calc, list(texts), [list(texts.values())], mark, fmt="json")
        return row
    done = subprocess.run([firtree_calc, "--decimal-mark", mark, "--exact", "--format", "json",
                           *(f"{name}={text}" for name, text in texts.items())],
                          capture_output=True, timeout=60)
    err = done.stderr.decode()
    # A warning line for each root condition the design breaks, then the failure.
    lines = err.removesuffix("\n").split("\n") if err else []
    warning = "firtree-calc: warning: "
    warnings = [line.removeprefix(warning) for line in lines if line.startswith(warning)]
    if done.returncode == 0:
        assert len(warnings) == len(lines), err
        design = json.loads(done.stdout)
        assert [check["message"] for check in design["checks"]] == warnings
        return design
    assert done.returncode == 1, err
    assert len(warnings) == len(lines) - 1, err
    line = lines[-1].removeprefix("firtree-calc: ")
    if line.startswith("input "):
        name, _, message = line.removeprefix("input ").partition(": ")
        return {"error": {"class": CLASS_OF_MESSAGE.get(message, "EConvertError"),
                          "visible_message": message, "input": name}}
    message, _, step = line.partition(" at step ")
    return {"error": {"class": CLASS_OF_MESSAGE[message], "message": message,
                      "step": int(step.split()[0])}}


def assert_same_as_firtree_calc(firtree_calc: str, inputs: dict[str, object], mark: str) -> None:
    texts = {name: cli_text(value, mark) for name, value in inputs.items()}
    # A number's shortest text is read in extended precision and rounded to
    # double; in the rare case that gives another double, the texts differ
    # from the number and there is nothing to compare.
    for name, value in inputs.items():
        if not isinstance(value, str):
            try:
                assume(firtree.parse_input_value(texts[name], mark) == float(value))
            except firtree.Error:
                assume(False)
    kind, got = outcome(lambda: firtree.calculate(inputs, mark=mark))
    expected = run_one_design(firtree_calc, texts, mark)
    if kind == "results":
        assert "values" in expected, expected
        assert [got[name].hex() for name in RESULTS] == [expected["values"][name].hex() for name in RESULTS]
        # The same root conditions with the same texts (a batch row has none for a root).
        assert got.checks == expected.get("checks", [])
        return
    error = expected.get("error")
    assert error, f"firtree-calc calculated {expected} where the module raised {got!r}"
    assert type(got).__name__ == error["class"]
    # The module quotes the text it names as firtree-calc does on standard
    # error, but whole: there a long text is cut, its middle bytes counted
    # (escaped in the module's message, so at least as many); a batch's
    # error cell keeps the text as it was.
    if "visible_message" in error:
        cut = re.fullmatch(r"(.*?)\u2026\[(\d+) bytes cut\]\u2026(.*)", error["visible_message"], re.S)
        if cut is None:
            assert got.message == error["visible_message"]
        else:
            head, count, tail = cut.group(1), int(cut.group(2)), cut.group(3)
            assert got.message.startswith(head) and got.message.endswith(tail), (got.message, cut)
            assert len(got.message[len(head):len(got.message) - len(tail)].encode()) >= count > 0
    else:
        assert got.message == visible(error["message"])
    assert (got.input, got.step) == (error.get("input"), error.get("step"))


@given(designs())
@settings(max_examples=150, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@example(({"B2": "\x00"}, "."))
@example(({"Rho": np.float16(-0.0), "e1": "0,01"}, ","))
@example(({"Pu": 1.7976931348623157e308}, "."))
@example(({"Rho": "\t" + "1" * 400 + "x"}, "."))  # a text firtree-calc cuts on standard error
def test_calculate_equals_firtree_calc_one_design(firtree_calc, design):
    inputs, mark = design
    assert_same_as_firtree_calc(firtree_calc, inputs, mark)


# ---- Many designs against one design ----------------------------------------

@st.composite
def columns(draw: st.DrawFn) -> tuple[dict[str, object], str, int | None]:
    """Columns of equal length: number columns (arrays of several dtypes or
    lists) and text columns mixed. Rows pick values from a palette each
    column draws, so that 5,000 rows cost no more to make than a few."""
    mark = draw(MARKS)
    rows = draw(st.one_of(st.integers(0, 20), st.integers(0, 5_000)))
    rng = np.random.default_rng(draw(st.integers(0, 2**32 - 1)))
    names = draw(st.lists(st.sampled_from(NAMES), unique=True, min_size=1, max_size=5))
    out: dict[str, object] = {}
    for name in names:
        if draw(st.booleans()):
            palette = draw(st.lists(st.one_of(number_text(name, mark), ODD_TEXTS), min_size=1, max_size=8))
            out[name] = [palette[i] for i in rng.integers(0, len(palette), rows)]
            continue
        palette = draw(st.lists(st.one_of(near_default(name), wild_floats()), min_size=1, max_size=8))
        values = np.array(palette)[rng.integers(0, len(palette), rows)]
        shape = draw(st.sampled_from(["float64", "float32", "list", "int64"]))
        if shape == "float32":
            with np.errstate(over="ignore"):
                values = values.astype(np.float32)
            values[~np.isfinite(values)] = 1.0
        elif shape == "int64":
            values = np.clip(values, -2**62, 2**62).astype(np.int64)
        out[name] = values.tolist() if shape == "list" else values
    return out, mark, draw(st.one_of(st.none(), st.integers(1, 8)))


@given(columns())
@settings(max_examples=40, deadline=None, suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
@example(({"B2": []}, ".", None))
@example(({"B2": ["\x00", "0.15"], "e1": np.array([0.0, 0.01])}, ".", 3))
def test_calculate_many_equals_calculate_row_by_row(design):
    cols, mark, jobs = design
    many = firtree.calculate_many(cols, mark=mark, jobs=jobs)
    rows = len(next(iter(cols.values())))
    assert all(len(many[name]) == rows for name in [*RESULTS, "error"])
    for row in range(rows):
        kind, got = outcome(lambda: firtree.calculate({name: column[row] for name, column in cols.items()},
                                                      mark=mark))
        if kind == "results":
            assert many["error"][row] == ""
            assert [many[name][row].hex() for name in RESULTS] == [got[name].hex() for name in RESULTS]
        else:
            assert visible(many["error"][row]) == got.message, row
            assert all(math.isnan(many[name][row]) for name in RESULTS)


@pytest.mark.parametrize("jobs", [1, 3])
def test_calculate_many_of_numbers_alone_equals_calculate_row_by_row(jobs):
    """Columns of numbers alone (no text to read): every input given, an odd
    number of rows over several chunks, and designs failing at several steps
    (zero divisors at e1 = 0, e1 = e2 and B2 = 0, an overflow at a huge n)."""
    rng = np.random.default_rng(32)
    rows = 4_999
    cols = {name: field.value * rng.uniform(0.5, 1.5, rows) for name, field in firtree.INPUTS.items()}
    cols["e1"][::11] = 0.0
    cols["e2"][5::17] = cols["e1"][5::17]
    cols["B2"][7::19] = 0.0
    cols["n"][3::23] = 1e200
    many = firtree.calculate_many(cols, jobs=jobs)
    failed = 0
    for row in range(rows):
        kind, got = outcome(lambda: firtree.calculate({name: float(column[row]) for name, column in cols.items()}))
        if kind == "results":
            assert many["error"][row] == "" and many["failure"][row] is None, row
            assert [many[name][row].hex() for name in RESULTS] == [got[name].hex() for name in RESULTS], row
        else:
            failed += 1
            assert many["error"][row] == got.message, row
            assert many["failure"][row]["class"] == type(got).__name__, row
            assert all(math.isnan(many[name][row]) for name in RESULTS), row
    assert 500 < failed < rows // 2


# ---- The studies never crash ------------------------------------------------

ANYTHING = st.deferred(lambda: st.one_of(
    st.none(), st.booleans(), st.integers(-2**70, 2**70), st.floats(), st.text(max_size=6),
    st.binary(max_size=4), numpy_scalars(), st.just(np.array([1.0, 2.0])),
    st.lists(st.integers(0, 3), max_size=2),
    st.dictionaries(st.one_of(st.sampled_from(NAMES + RESULTS), st.text(max_size=3)),
                    st.one_of(st.floats(), st.text(max_size=6), st.integers(-5, 10**9), st.none()),
                    max_size=3)))


def sometimes_good(good: st.SearchStrategy[object]) -> st.SearchStrategy[object]:
    return st.one_of(good, good, ANYTHING)


GOOD_DESIGN = st.dictionaries(st.sampled_from(NAMES), st.floats(0.001, 10_000), max_size=3)
GOOD_ALLOWABLES = st.dictionaries(st.sampled_from(RESULTS), st.floats(1e6, 1e9), min_size=1, max_size=3)
GOOD_JOBS = st.one_of(st.none(), st.integers(1, 4))
# Not a million valid samples: each example is to take milliseconds.
GOOD_SAMPLES = st.one_of(st.integers(0, 300), st.integers(1_000_001, 2**70), st.integers(-2**70, -1))


def assert_returns_or_names_argument(call, argument_words: list[str]) -> None:
    try:
        result = call()
    except firtree.Error:
        return  # the design itself fails: the failures of calculate
    except (TypeError, ValueError) as mistake:
        message = str(mistake)
        assert any(word in message for word in argument_words), message
        return
    assert isinstance(result, dict)


STUDY_WORDS = ["input", "inputs", "mark", "jobs", "allowable", "result", "keyword argument"]


@given(sometimes_good(GOOD_DESIGN), sometimes_good(st.floats(1e-9, 0.49)), sometimes_good(GOOD_JOBS),
       sometimes_good(st.sampled_from([".", ","])))
@settings(max_examples=100, deadline=None)
def test_sensitivity_answers_any_argument(inputs, step, jobs, mark):
    assert_returns_or_names_argument(
        lambda: firtree.sensitivity(inputs, step=step, jobs=jobs, mark=mark), STUDY_WORDS + ["step"])


@given(sometimes_good(st.dictionaries(st.sampled_from(NAMES), st.one_of(
           st.floats(0, 1e-3), st.sampled_from(["20%", "0,5%", "1e-5", "x%"])), min_size=1, max_size=4)),
       sometimes_good(GOOD_DESIGN), sometimes_good(GOOD_SAMPLES), sometimes_good(st.integers(0, 2**64 - 1)),
       sometimes_good(st.sampled_from(["uniform", "normal"])), sometimes_good(GOOD_ALLOWABLES),
       sometimes_good(GOOD_JOBS))
@settings(max_examples=100, deadline=None)
@example({"e1": "1e308"}, {}, 10, 1, "uniform", None, None)
def test_tolerance_answers_any_argument(tolerances, inputs, samples, seed, distribution, allowables, jobs):
    assert_returns_or_names_argument(
        lambda: firtree.tolerance(tolerances, inputs, samples=samples, seed=seed,
                                  distribution=distribution, allowables=allowables, jobs=jobs),
        STUDY_WORDS + ["tolerance", "samples", "seed", "distribution"])


@given(sometimes_good(st.sampled_from(NAMES)), sometimes_good(st.floats(-1, 1)),
       sometimes_good(st.floats(0, 100)), sometimes_good(GOOD_ALLOWABLES), sometimes_good(GOOD_DESIGN),
       sometimes_good(GOOD_JOBS))
@settings(max_examples=100, deadline=None)
def test_solve_answers_any_argument(name, lo, hi, allowables, inputs, jobs):
    assert_returns_or_names_argument(
        lambda: firtree.solve(name, lo, hi, allowables=allowables, inputs=inputs, jobs=jobs),
        STUDY_WORDS + ["range", "solved for", "lo", "hi"])
