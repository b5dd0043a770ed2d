"""units=: the numbers the module returns in the units a list chooses, as
firtree-calc's --units writes them, each the SI double divided by the unit's
power of ten once, correctly rounded."""

from __future__ import annotations

import json
import subprocess

import numpy as np
import pandas as pd
import pytest

import firtree


@pytest.mark.parametrize("units", ["mm,MPa", ["mm", "MPa"], ("MPa",)])
def test_calculate_divides_once_and_names_the_unit(units: object) -> None:
    si = firtree.calculate(B2="0.16")
    mpa = firtree.calculate(B2="0.16", units=units)  # type: ignore[arg-type]
    assert si.units == {"stress": "Pa"}
    assert mpa.units == {"stress": "MPa"}
    assert list(mpa) == list(si)
    for name, value in si.items():
        assert mpa[name] == value / 1e6, name
    assert mpa.checks == si.checks


def test_display_texts_have_the_digits_of_firtree_calc(firtree_calc: str) -> None:
    done = subprocess.run([firtree_calc, "--decimal-mark", ".", "--format", "json",
                           "--units", "kPa", "B2=0.16"],
                          capture_output=True, check=True, timeout=60)
    line = json.loads(done.stdout)
    kpa = firtree.calculate(B2="0.16", units="kPa")
    assert line["units"] == {"stress": "kPa"}
    for name, value in kpa.items():
        assert line["values"][name] == value, name


def test_calculate_many_and_frame_arrays_are_in_the_unit() -> None:
    columns = {"B2": np.array([0.1, 0.15, 0.2]), "e1": ["0.01", "0", "0.01"]}
    si = firtree.calculate_many(columns)
    gpa = firtree.calculate_many(columns, units="GPa")
    assert "units" not in si
    assert gpa["units"] == {"stress": "GPa"}
    for name in firtree.RESULTS:
        np.testing.assert_array_equal(gpa[name], si[name] / 1e9)
    assert list(gpa["error"]) == list(si["error"])

    frame = firtree.calculate_frame(pd.DataFrame(columns, index=[7, 8, 9]), units=["mm", "MPa"])
    plain = firtree.calculate_frame(pd.DataFrame(columns, index=[7, 8, 9]))
    assert frame.attrs["units"] == {"stress": "MPa"}
    assert "units" not in plain.attrs
    assert list(frame.columns) == list(plain.columns)
    np.testing.assert_array_equal(frame["ToothShear"], plain["ToothShear"] / 1e6)
    assert list(frame["B2"]) == list(plain["B2"])  # the inputs as given


def test_studies_convert_what_each_number_measures() -> None:
    allow = {"section": 100e6}
    si = firtree.solve("B2", 0.05, 0.5, allowables=allow)
    mm = firtree.solve("B2", 0.05, 0.5, allowables=allow, units="mm")
    assert "units" not in si
    assert mm["units"] == {"length": "mm"}
    assert mm["range"] == (50.0, 500.0)
    assert mm["intervals"][0]["from"] == si["intervals"][0]["from"] * 1e3

    tol = firtree.tolerance({"B2": 0.001}, samples=20)
    tol_mpa = firtree.tolerance({"B2": 0.001}, samples=20, units="mm,MPa")
    assert tol_mpa["units"] == {"length": "mm", "stress": "MPa"}
    assert tol_mpa["tolerances"][0]["half_width"] == 1.0
    np.testing.assert_array_equal(tol_mpa["monte_carlo"]["values"]["SectionTotal"],
                                  tol["monte_carlo"]["values"]["SectionTotal"] / 1e6)
    assert tol_mpa["corners"]["stresses"]["ToothBending"]["highest"] == \
        tol["corners"]["stresses"]["ToothBending"]["highest"] / 1e6

    sens = firtree.sensitivity(units="MPa")
    assert sens["units"] == {"stress": "MPa"}
    assert sens["elasticities"] == firtree.sensitivity()["elasticities"]

    vary = {"B2": (0.105, 0.195), "a": (0.028, 0.052)}
    opt = firtree.optimize("root-force", vary=vary, allowables=allow, starts=2)
    opt_units = firtree.optimize("root-force", vary=vary, allowables=allow, starts=2,
                                 units="mm,kN,MPa")
    assert opt_units["units"] == {"length": "mm", "force": "kN", "stress": "MPa"}
    assert opt_units["vary"][1]["optimum"] == opt["vary"][1]["optimum"] * 1e3
    assert opt_units["optimum"]["root_force"] == opt["optimum"]["root_force"] / 1e3
    # The display texts move the mark: the same digits.
    si_text = opt["optimum"]["inputs"]["a"]
    # The text in mm carries its unit: given back, it is the same design.
    assert opt_units["optimum"]["inputs"]["a"].endswith("mm")
    mm_text = opt_units["optimum"]["inputs"]["a"][:-2]
    assert firtree.parse_input_value(mm_text) * 1e-3 == pytest.approx(
        firtree.parse_input_value(si_text), rel=1e-15)
    assert mm_text.replace(".", "").lstrip("0") == si_text.replace(".", "").lstrip("0")


@pytest.mark.parametrize("units, error, message", [
    ("mm,cm", ValueError, 'units: "cm": a second unit of a length (after "mm")'),
    ("furlong", ValueError, '"furlong" is no unit; a unit is one of m, cm, mm'),
    ("", ValueError, "item 1 is empty"),
    (["mm", ""], ValueError, "item 2 is empty"),
    (3, TypeError, "units must be a str or a sequence of str, not int"),
    ([b"mm"], TypeError, "units must be a str or a sequence of str"),
])
def test_a_bad_list_raises(units: object, error: type[Exception], message: str) -> None:
    for call in (lambda: firtree.calculate(units=units),  # type: ignore[arg-type]
                 lambda: firtree.calculate_many({"B2": [0.1]}, units=units),  # type: ignore[arg-type]
                 lambda: firtree.sensitivity(units=units)):  # type: ignore[arg-type]
        with pytest.raises(error, match=".*".join(map(__import__("re").escape, [message]))):
            call()
