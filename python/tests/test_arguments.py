"""Every public function's arguments against the limits firtree-calc's --help
gives: a value out of range is a ValueError and a value of the wrong type a
TypeError, each naming the argument; never a RuntimeError or the binding's
signature, however large an integer; texts quoted with their control
characters written as firtree-calc writes them."""

from __future__ import annotations

import re
import subprocess

import pytest

import firtree

HUGE = 2**70  # too large for any C integer
DESIGN_ARGS = dict(allowables={"SectionTotal": 1e8})

# call, error, words the message holds (the argument's name and its limits)
CASES = [
    # jobs: 1 to 1,024 as firtree-calc's --jobs, or None
    (lambda: firtree.calculate_many({"B2": [0.15] * 10}, jobs=10**6), ValueError,
     "jobs must be from 1 to 1,024, not 1000000"),
    (lambda: firtree.calculate_many({"B2": [0.15]}, jobs=2**40), ValueError,
     "jobs must be from 1 to 1,024, not 1099511627776"),
    (lambda: firtree.calculate_many({"B2": [0.15]}, jobs=HUGE), ValueError, "jobs must be from 1 to 1,024"),
    (lambda: firtree.calculate_many({"B2": [0.15]}, jobs=-1), ValueError, "jobs must be from 1 to 1,024"),
    (lambda: firtree.calculate_many({"B2": [0.15]}, jobs="2"), TypeError, "jobs must be None or an int"),
    (lambda: firtree.sensitivity(jobs=1025), ValueError, "jobs must be from 1 to 1,024"),
    (lambda: firtree.tolerance({"e1": 1e-5}, jobs=HUGE), ValueError, "jobs must be from 1 to 1,024"),
    (lambda: firtree.solve("B2", 0.05, 0.5, jobs=0, **DESIGN_ARGS), ValueError,
     "jobs must be from 1 to 1,024"),
    (lambda: firtree.calculate_frame({"B2": [0.15]}, jobs=2**40), ValueError, "jobs must be from 1 to 1,024"),
    # samples: 0 (the corners alone) to 1,000,000 as --samples
    (lambda: firtree.tolerance({"e1": 1e-5}, samples=-1), ValueError,
     "samples must be from 0 to 1,000,000, not -1"),
    (lambda: firtree.tolerance({"e1": 1e-5}, samples=HUGE), ValueError,
     "samples must be from 0 to 1,000,000"),
    (lambda: firtree.tolerance({"e1": 1e-5}, samples=True), TypeError, "samples must be an int"),
    # seed: 0 to 2^64 - 1 as --seed
    (lambda: firtree.tolerance({"e1": 1e-5}, seed=2**64), ValueError,
     "seed must be from 0 to 18,446,744,073,709,551,615, not 18446744073709551616"),
    (lambda: firtree.tolerance({"e1": 1e-5}, seed=-HUGE), ValueError, "seed must be from 0"),
    (lambda: firtree.tolerance({"e1": 1e-5}, seed="1"), TypeError, "seed must be an int"),
    # distribution: uniform or normal as --distribution
    (lambda: firtree.tolerance({"e1": 1e-5}, distribution="Normal"), ValueError,
     "distribution must be 'uniform' or 'normal', not 'Normal'"),
    (lambda: firtree.tolerance({"e1": 1e-5}, distribution="\x1b[2J"), ValueError,
     "not '\\x1b[2J'"),
    (lambda: firtree.tolerance({"e1": 1e-5}, distribution=None), TypeError, "distribution must be a str"),
    # step: above 0 and below 0.5
    (lambda: firtree.sensitivity(step=0), ValueError, "step must lie above 0 and below 0.5, not 0"),
    (lambda: firtree.sensitivity(step=float("nan")), ValueError, "step must lie above 0 and below 0.5, not nan"),
    (lambda: firtree.sensitivity(step=HUGE), ValueError, "step must lie above 0 and below 0.5"),
    (lambda: firtree.sensitivity(step="1e-5"), TypeError, "step must be a real number"),
    # mark: one printable ASCII character other than a digit, a sign or E, as --decimal-mark
    (lambda: firtree.calculate(mark="\x00"), ValueError,
     "the decimal mark must be a printable ASCII character other than a digit, a sign or E, not '\\x00'"),
    (lambda: firtree.parse_input_value("1", "ab"), ValueError,
     "the decimal mark must be one character, not 'ab'"),
    (lambda: firtree.format_result_value(1.0, "E"), ValueError,
     "the decimal mark must be a printable ASCII character"),
    (lambda: firtree.tolerance({"e1": 1e-5}, mark=None), TypeError, "the decimal mark must be a str"),
    # ranges: finite, lo below hi
    (lambda: firtree.solve("B2", 0.5, 0.05, **DESIGN_ARGS), ValueError, "lo must be less than hi"),
    (lambda: firtree.solve("B2", "0.5", "0.5", **DESIGN_ARGS), ValueError, "lo must be less than hi"),
    (lambda: firtree.solve("B2", None, 0.5, **DESIGN_ARGS), TypeError, "expected a str or a real number"),
    # allowables: a stress's name or its group name, a positive number of pascals
    (lambda: firtree.solve("B2", 0.05, 0.5, allowables={"Section": 1e8}), ValueError,
     "unknown allowable group 'Section' (groups: section, tooth-bending"),
    (lambda: firtree.solve("B2", 0.05, 0.5, allowables={"SectionTotal": -1e8}), ValueError,
     "allowable 'SectionTotal' must be a positive number of pascals, got -100000000.0"),
    (lambda: firtree.solve("B2", 0.05, 0.5, allowables={"section": float("inf")}), ValueError,
     "allowable 'section' must be a positive number of pascals, got inf"),
    (lambda: firtree.solve("B2", 0.05, 0.5, allowables={"section": [1e8]}), TypeError,
     "the allowable of section must be a real number"),
    (lambda: firtree.solve("B2", 0.05, 0.5, allowables={1: 1e8}), TypeError,
     "an allowable's name must be a str"),
    (lambda: firtree.tolerance({"e1": 1e-5}, allowables={"ToothBending": 0}), ValueError,
     "allowable 'ToothBending' must be a positive number of pascals"),
    # tolerances: half-widths without sign that keep their input within the doubles
    (lambda: firtree.tolerance({"e1": -1e-5}), ValueError,
     "tolerance of 'e1': a tolerance is a half-width without sign, 0 or more, not -1E-5"),
    (lambda: firtree.tolerance({"e1": float("inf")}), ValueError,
     "tolerance of 'e1': takes e1 beyond the range of a double"),
    (lambda: firtree.tolerance({"e1": 1e-5, "Gap": "-5%"}), ValueError,
     "tolerance of 'Gap': a tolerance is a half-width without sign, 0 or more, not -5%"),
]


@pytest.mark.parametrize("call, error, words", CASES)
def test_arguments_out_of_range_name_the_argument(call, error, words):
    with pytest.raises(Exception) as caught:
        call()
    assert type(caught.value) is error or isinstance(caught.value, error), repr(caught.value)
    assert not isinstance(caught.value, RuntimeError)
    message = str(caught.value)
    assert "incompatible function arguments" not in message
    assert words in message


# The limits in the messages above as firtree-calc's --help gives them.
HELP_LIMITS = ["Threads of a batch, sweep or study, 1 to 1,024", "0 to 1,000,000",
               "0 to 18,446,744,073,709,551,615", "uniform (default) or normal"]


def test_the_limits_are_those_of_firtree_calc_help(firtree_calc):
    help_text = subprocess.run([firtree_calc, "--help"], capture_output=True, text=True,
                               check=True).stdout
    for limit in HELP_LIMITS:
        assert limit in re.sub(r"\s+", " ", help_text)
    assert firtree._core.MAX_JOBS == 1024
    assert (firtree._core.MIN_SAMPLES, firtree._core.MAX_SAMPLES) == (0, 1_000_000)
    assert firtree._core.MAX_SEED == 2**64 - 1


@pytest.mark.parametrize("text", ["0.15\x01junk", "\x1b[2J", "1\n2", "B\x7f", "0,15\u009b"])
def test_a_text_is_quoted_as_firtree_calc_quotes_it(firtree_calc, text):
    done = subprocess.run([firtree_calc, "--decimal-mark", ".", f"B2={text}"], capture_output=True)
    expected = done.stderr.decode().removeprefix("firtree-calc: input B2: ").rstrip("\n")
    with pytest.raises(firtree.EConvertError) as caught:
        firtree.calculate(B2=text)
    assert str(caught.value) == expected
    assert caught.value.input == "B2"


def test_a_nul_is_quoted_as_backslash_zero():
    with pytest.raises(firtree.EConvertError) as caught:
        firtree.calculate(B2="0.15\x00junk")
    assert str(caught.value) == "'0.15\\0junk' is not a valid floating point value"


def test_a_row_message_keeps_the_text_as_data_as_firtree_calc_s_csv_does():
    errors = firtree.calculate_many({"B2": ["0.15\x00junk"]})["error"]
    assert errors[0] == "'0.15\x00junk' is not a valid floating point value"
