"""Inputs given in a unit: input_units for numbers and texts, pint quantities,
allowables as texts with a unit. A number in a unit is one correctly rounded
operation away from its value in the input's own unit; a text's unit moves
its exponent, exactly as firtree-calc reads it."""

from __future__ import annotations

import math
import subprocess
import sys
from fractions import Fraction

import numpy as np
import pytest
from hypothesis import given
from hypothesis import strategies as st

import firtree
from firtree import _columns, _units

pint = pytest.importorskip("pint")
ureg = pint.UnitRegistry()

# (input, unit, its power of ten)
UNITS = [("B2", "mm", -3), ("B2", "cm", -2), ("B2", "m", 0), ("e1", "mm", -3),
         ("Pu", "kN", 3), ("Pu", "MN", 6), ("Pu", "N", 0), ("Rho", "g/cm3", 3),
         ("Rho", "g/cm\u00b3", 3), ("Rho", "kg/m3", 0), ("n", "rpm", 0), ("n", "1/min", 0)]


# Where the doubles end: a value this large or larger rounds to an infinity.
_BEYOND = Fraction(2) ** 1024 - Fraction(2) ** 970


def exactly_rounded(x: float, power: int) -> float:
    """x * 10^power rounded once to the nearest double (Fraction's float is)."""
    exact = Fraction(x) * Fraction(10) ** power
    return math.copysign(math.inf, x) if abs(exact) >= _BEYOND else float(exact)


def nominal(name: str, value: object, **arguments: object) -> float:
    """The value input name runs with, as the tolerance study reports it."""
    study = firtree.tolerance({name: 0}, {name: value}, samples=0, **arguments)
    return study["tolerances"][0]["nominal"]


@pytest.mark.parametrize("name,unit,power", UNITS)
def test_a_number_in_a_unit_is_one_rounded_operation_on_every_face(name, unit, power):
    x = 150.3
    expected = exactly_rounded(x, power)
    assert nominal(name, x, input_units={name: unit}) == expected
    assert firtree.calculate({name: x}, input_units={name: unit}) == firtree.calculate({name: expected})
    many = firtree.calculate_many({name: np.array([x, 2 * x])}, input_units={name: unit})
    si = firtree.calculate_many({name: np.array([expected, exactly_rounded(2 * x, power)])})
    for result in firtree.RESULTS:
        np.testing.assert_array_equal(many[result], si[result])
    # A text without a unit is read in the column's unit, the exponent moved.
    texts = firtree.calculate_many({name: ["150.3", "300.6"]}, input_units={name: unit})
    moved = firtree.calculate_many({name: [f"150.3E{power}", f"300.6E{power}"]})
    for result in firtree.RESULTS:
        np.testing.assert_array_equal(texts[result], moved[result])


@given(st.floats(allow_nan=False, allow_infinity=False, width=64),
       st.sampled_from([("B2", "mm", -3), ("B2", "cm", -2), ("Pu", "kN", 3), ("Pu", "MN", 6),
                        ("Rho", "g/cm3", 3)]))
def test_x_in_a_unit_is_x_times_its_power_of_ten_exactly_rounded(x, unit_case):
    name, unit, power = unit_case
    expected = exactly_rounded(x, power)
    assert _units.input_in_si(name, x, {name: unit}, ".") == expected
    _rows, numbers, _texts = _columns.columns_of({name: np.array([x, -x])}, {name: unit})
    assert numbers[0][1].tolist() == [expected, -expected]


def test_texts_keep_their_own_units_in_a_column_given_a_unit():
    given = firtree.calculate_many({"B2": ["150", "0.16 m", "15cm", " 170 ", "abc", "150 MPa"]},
                                   input_units={"B2": "mm"})
    plain = firtree.calculate_many({"B2": ["150E-3", "0.16", "15E-2", "170E-3"]})
    np.testing.assert_array_equal(given["SectionTotal"][:4], plain["SectionTotal"])
    assert list(given["error"][4:]) == ["'abc' is not a valid floating point value",
                                        'B2: "MPa" is no unit of a length (m, cm, mm)']
    assert firtree.calculate(B2="150", input_units={"B2": "mm"}) == firtree.calculate(B2="0.15")
    assert firtree.calculate(B2="0,15 m", mark=",", input_units={"B2": "mm"}) == \
        firtree.calculate(B2=0.15)
    # The caller's own array is left as it was.
    column = np.array([150.0, 160.0])
    firtree.calculate_many({"B2": column}, input_units={"B2": "mm"})
    assert column.tolist() == [150.0, 160.0]


@pytest.mark.parametrize("input_units,error,message", [
    ({"B2": "MPa"}, ValueError, 'B2: "MPa" is no unit of a length (m, cm, mm)'),
    ({"B2": "furlong"}, ValueError, 'B2: "furlong" is no unit of a length (m, cm, mm)'),
    ({"Pu": "mm"}, ValueError, 'Pu: "mm" is no unit of a force (N, kN, MN)'),
    ({"Nz": "mm"}, ValueError, 'Nz: "mm" is no unit of a count, which takes none'),
    ({"b2": "mm"}, ValueError, "input_units: unknown input 'b2'; the inputs are"),
    ({"B2": 1000}, TypeError, "the unit of 'B2' must be a str, not int"),
    (["B2", "mm"], TypeError, "input_units must be a mapping of input names to units, not list"),
])
def test_a_unit_that_does_not_fit_names_the_input_and_the_unit(input_units, error, message):
    calls = [lambda: firtree.calculate(B2=150, input_units=input_units),
             lambda: firtree.calculate_many({"B2": [150.0]}, input_units=input_units),
             lambda: firtree.solve("e1", 0.005, 0.02, allowables={"section": 1e8},
                                   input_units=input_units)]
    for call in calls:
        with pytest.raises(error) as raised:
            call()
        assert str(raised.value).startswith(message)


def test_studies_read_their_ranges_and_widths_in_the_inputs_units():
    mm = {"B2": "mm"}
    found = firtree.solve("B2", 50, 500, allowables={"SectionTotal": 100e6}, input_units=mm)
    assert found == firtree.solve("B2", 0.05, 0.5, allowables={"SectionTotal": 100e6})
    best = firtree.optimize("B2", vary={"B2": ("50", 500)}, allowables={"SectionTotal": 100e6},
                            input_units=mm)
    assert best == firtree.optimize("B2", vary={"B2": (0.05, 0.5)},
                                    allowables={"SectionTotal": 100e6})
    widths = firtree.tolerance({"e1": 0.02, "Gap": "20%"}, samples=0, input_units={"e1": "mm"})
    assert [t["half_width"] for t in widths["tolerances"]] == [exactly_rounded(0.02, -3), 0.0001]
    text = firtree.tolerance({"e1": "0.02mm"}, samples=0)["tolerances"][0]["half_width"]
    assert text == firtree.tolerance({"e1": "0.02E-3"}, samples=0)["tolerances"][0]["half_width"]
    with pytest.raises(firtree.EConvertError, match='e1: "MPa" is no unit of a length'):
        firtree.tolerance({"e1": "0.02MPa"}, samples=0)
    with pytest.raises(firtree.EConvertError, match='B2: "kN" is no unit of a length'):
        firtree.optimize("B2", vary={"B2": ("1kN", 0.5)}, allowables={"SectionTotal": 100e6})


@pytest.mark.parametrize("allowable,mark", [
    ("100MPa", "."), ("100 N/mm2", "."), ("0,1GPa", ","), ("1E8", "."), (100 * ureg.MPa, "."),
    (100 * ureg.N / ureg.mm ** 2, "."), (0.1 * ureg.GPa, "."), (1e8, "."),
])
def test_an_allowable_takes_a_unit_of_a_stress(allowable, mark):
    study = firtree.solve("B2", "0,05" if mark == "," else 0.05, 0.5,
                          allowables={"SectionTotal": allowable}, mark=mark)
    assert study["intervals"][0]["from"] == 0.114651728519598


@pytest.mark.parametrize("allowable,message", [
    ("100mm", 'SectionTotal: "mm" is no unit of a stress (Pa, kPa, MPa, GPa, N/mm2, N/mm\u00b2)'),
    ("100 furlong", "the allowable of SectionTotal: '100 furlong' is not a valid floating point"),
    (100 * ureg.mm, 'SectionTotal: "mm" is no unit of a stress (Pa, kPa, MPa, GPa, N/mm2'),
])
def test_an_allowable_in_another_unit_names_both(allowable, message):
    with pytest.raises(ValueError) as raised:
        firtree.solve("B2", 0.05, 0.5, allowables={"SectionTotal": allowable})
    assert str(raised.value).startswith(message)


@pytest.mark.parametrize("name,quantity,expected", [
    ("B2", 150 * ureg.mm, 150 / 1000.0),           # ours by name: one division
    ("B2", 15 * ureg.cm, 15 / 100.0),
    ("B2", 0.15 * ureg.m, 0.15),
    ("Pu", 2.5 * ureg.kN, 2.5 * 1000.0),
    ("Rho", 7.85 * ureg("g/cm**3"), 7.85 * 1000.0),  # "g / cm ** 3" is our g/cm3
    ("n", 3000 * ureg.rpm, 3000.0),                  # rpm is 1/min, not 2 pi rad/min
    ("B2", 6 * ureg.inch, (6 * ureg.inch).to("m").magnitude),  # pint converts
    ("Pu", 1000 * ureg.lbf, (1000 * ureg.lbf).to("N").magnitude),
    ("Nz", 4 * ureg.dimensionless, 4.0),
])
def test_a_pint_quantity_is_taken_in_the_inputs_own_unit(name, quantity, expected):
    assert nominal(name, quantity) == expected
    # Its own unit wins over input_units.
    other = {"B2": "cm", "Pu": "kN"}.get(name)
    if other is not None:
        assert nominal(name, quantity, input_units={name: other}) == expected


def test_a_pint_column_and_a_wrong_dimension():
    column = np.array([150.0, 160.0]) * ureg.mm
    many = firtree.calculate_many({"B2": column})
    si = firtree.calculate_many({"B2": np.array([0.15, 0.16])})
    np.testing.assert_array_equal(many["SectionTotal"], si["SectionTotal"])
    for call, message in [
            (lambda: firtree.calculate(B2=150 * ureg.MPa), 'B2: "MPa" is no unit of a length'),
            (lambda: firtree.calculate(B2=3 * ureg.s), 'B2: "s" is no unit of a length'),
            (lambda: firtree.calculate_many({"Pu": column}), 'Pu: "mm" is no unit of a force'),
            (lambda: firtree.calculate(Nz=4 * ureg.mm), 'Nz: "mm" is no unit of a count')]:
        with pytest.raises(ValueError, match=message):
            call()


def test_importing_firtree_does_not_import_pint():
    done = subprocess.run([sys.executable, "-c",
                           "import sys, firtree; firtree.calculate(B2=0.15); "
                           "firtree.calculate(B2=150, input_units={'B2': 'mm'}); "
                           "assert 'pint' not in sys.modules"],
                          capture_output=True, check=False, timeout=60)
    assert done.returncode == 0, done.stderr


def test_parse_input_value_reads_a_unit_only_for_a_named_input():
    assert firtree.parse_input_value("150mm", input="B2") == 0.15
    assert firtree.parse_input_value("7,85 g/cm3", ",", input="Rho") == 7850.0
    assert firtree.parse_input_value("0.15") == 0.15
    for text, input_, message in [
            ("150mm", None, "'150mm' is not a valid floating point value"),  # as a field reads it
            ("150mm", "Pu", 'Pu: "mm" is no unit of a force (N, kN, MN)')]:
        with pytest.raises(firtree.EConvertError) as raised:
            firtree.parse_input_value(text, input=input_)
        assert str(raised.value) == message
    with pytest.raises(ValueError, match="unknown input 'b2'"):
        firtree.parse_input_value("1", input="b2")


def test_calculate_frame_takes_input_units():
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame({"B2": [140.0, 150.0]})
    got = firtree.calculate_frame(frame, input_units={"B2": "mm"})
    expected = firtree.calculate_frame(pandas.DataFrame({"B2": [0.14, 0.15]}))
    assert got["SectionTotal"].tolist() == expected["SectionTotal"].tolist()
    assert got["B2"].tolist() == [140.0, 150.0]  # the frame's own column, as given
