"""Design files, units, grids, kept columns, progress and rows that fail alone,
used together through the module and compared with firtree-calc given the
same options."""

from __future__ import annotations

import io
import json
import subprocess

import numpy as np
import pandas as pd
import pytest

import firtree

DESIGN = ('[design]\ntitle = "Stage 5"\n[inputs]\nn = "3000 rpm"\nB2 = "150 mm"\na = 0.038\n'
          '[allowables]\nSectionTotal = "100 MPa"\n[vary]\nB2 = "100mm:200mm"\na = "0.03:0.05"\n')
OPTIMIZE_GRID = {"B2": "0.5mm", "a": "0.01 mm"}


@pytest.fixture
def design_path(tmp_path):
    path = tmp_path / "stage.toml"
    path.write_text(DESIGN, encoding="utf-8")
    return path


def cli(firtree_calc: str, *arguments: str, stdin: str = "") -> subprocess.CompletedProcess:
    done = subprocess.run([firtree_calc, *arguments], input=stdin.encode(), capture_output=True,
                          check=False, timeout=300)
    assert done.returncode in (0, 3), done.stderr
    return done


def plain(value):
    """A dict of the module as JSON holds it: tuples as lists."""
    return json.loads(json.dumps(value))


def test_load_design_fields_with_units_keep_and_progress_equal_firtree_calc(
        design_path, firtree_calc, capsys):
    design = firtree.load_design(design_path)
    sheet = pd.DataFrame({"Design": ["RB-1, left", "RB-2", "RB-3"],
                          "e1": [9.5, 10.0, 10.5], "Gap": ["0.5mm", "0.4 mm", "abc"]},
                          index=["r1", "r2", "r3"])
    frame = sheet.assign(**{name: text for name, text in design.inputs.items()})
    got = firtree.calculate_frame(frame, mark=design.mark, input_units={"e1": "mm"},
                                  units="mm,MPa", keep=["Design"], progress=True)
    # The bar goes to standard error alone; the frame is the same without it.
    pd.testing.assert_frame_equal(
        got, firtree.calculate_frame(frame, mark=design.mark, input_units={"e1": "mm"},
                                     units="mm,MPa", keep=["Design"]))
    assert list(got["Design"]) == list(sheet["Design"])
    assert list(got.index) == ["r1", "r2", "r3"]
    assert got.attrs["units"] == {"stress": "MPa"}
    # firtree-calc on the same sheet, the design from the file, e1 in mm.
    rows = sheet.assign(e1=[f"{value!r}mm" for value in sheet["e1"]])
    done = cli(firtree_calc, "--design", str(design_path), "--csv", "-", "--keep", "Design",
               "--units", "MPa", "--format", "json", stdin=rows.to_csv(index=False))
    lines = [json.loads(line) for line in done.stdout.decode().split("\n") if line]
    assert [line["keep"]["Design"] for line in lines] == list(sheet["Design"])
    for label, line in zip(got.index, lines):
        if "error" in line:
            assert got.loc[label, "error"] == line["error"]["message"]
            assert np.isnan(got.loc[label, "SectionTotal"])
        else:
            assert got.loc[label, "error"] == ""
            for name in firtree.RESULTS:
                assert got.loc[label, name] == line["values"][name], (label, name)
    assert got.loc["r3", "error"] == "'abc' is not a valid floating point value"


def test_missing_numbers_with_input_units_fail_their_row_alone(firtree_calc):
    frame = pd.DataFrame({"B2": [150.0, np.nan, 160.0],
                          "Pu": pd.array([2, pd.NA, 3], dtype="Int64")}, index=[10, 20, 30])
    got = firtree.calculate_frame(frame, input_units={"B2": "mm", "Pu": "kN"}, units="MPa")
    empty = cli(firtree_calc, "--decimal-mark", ".", "--csv", "-", stdin="B2,Pu\n,2\n")
    message = empty.stdout.decode().splitlines()[1].split(",")[-1]
    assert got.loc[20, "error"] == message
    for label, b2, pu in [(10, "150mm", "2kN"), (30, "160mm", "3kN")]:
        one = firtree.calculate(B2=b2, Pu=pu, units="MPa")
        assert got.loc[label, "error"] == ""
        assert [got.loc[label, name] for name in firtree.RESULTS] == list(one.values())


@pytest.mark.parametrize("units", ["mm,kN,MPa", "cm,kPa", None])
def test_optimize_and_solve_with_grid_and_units_equal_firtree_calc_whole(firtree_calc, units):
    unit_options = ["--units", units] if units else []
    grid_options = [f"--grid={name}={step}" for name, step in OPTIMIZE_GRID.items()]
    done = cli(firtree_calc, "--decimal-mark", ".", "--optimize", "root-force",
               "--vary=B2=0.105:0.195", "--vary=a=28mm:52mm", "--allow=section=100e6",
               *grid_options, *unit_options, "--format", "json")
    got = firtree.optimize("root-force", vary={"B2": (0.105, 0.195), "a": ("28mm", "52mm")},
                           allowables={"section": 100e6}, grid=OPTIMIZE_GRID, units=units)
    assert plain(got) == json.loads(done.stdout)

    done = cli(firtree_calc, "--decimal-mark", ".", "--solve=B2=50mm:500mm",
               "--allow=section=100MPa", "--grid=B2=0.5mm", *unit_options, "--format", "json")
    got = firtree.solve("B2", "50mm", "500mm", allowables={"section": "100MPa"},
                        grid={"B2": "0.5mm"}, units=units)
    assert plain(got) == json.loads(done.stdout)
    # The step is in the units of the range it lies on.
    assert got["range"][1] / got["grid"] == 1000.0


@pytest.mark.parametrize("units", ["mm,kN,MPa", None])
def test_a_loaded_design_optimized_on_a_grid_equals_firtree_calc_with_design(
        design_path, firtree_calc, units):
    unit_options = ["--units", units] if units else []
    done = cli(firtree_calc, "--design", str(design_path), "--optimize", "root-force",
               "--grid=B2=0.5mm", "--grid=a=0.01mm", *unit_options, "--format", "json")
    design = firtree.load_design(design_path)
    got = firtree.optimize("root-force", inputs=design.inputs, vary=design.vary,
                           allowables=design.allowables, mark=design.mark, grid=OPTIMIZE_GRID,
                           units=units)
    assert plain(got) == json.loads(done.stdout)
    assert got["found"]


@pytest.mark.parametrize("units", ["mm,MPa", "cm,MN,kPa", None])
def test_optimum_on_a_grid_in_units_saved_and_loaded_gives_the_same_stresses(tmp_path, units):
    result = firtree.optimize("root-force", vary={"B2": (0.1, 0.2), "a": (0.03, 0.05)},
                              allowables={"SectionTotal": 1e8}, grid=OPTIMIZE_GRID, units=units)
    assert result["found"]
    path = tmp_path / "opt.toml"
    firtree.save_design(path, result["optimum"]["inputs"], allowables={"SectionTotal": 1e8})
    again = firtree.load_design(path)
    stresses = firtree.calculate(again.inputs, mark=again.mark, units=units)
    assert dict(stresses) == result["optimum"]["stresses"]
    # The optimum's doubles saved in units read back as the same doubles.
    numbers = {one["input"]: one["optimum"] for one in plain(result)["vary"]}
    if units is not None:
        power = {"mm": 1e3, "cm": 1e2}[units.split(",")[0]]
        numbers = {name: value / power for name, value in numbers.items()}
    firtree.save_design(path, numbers, allowables={"SectionTotal": 1e8},
                        units={"B2": "mm", "a": "cm", "SectionTotal": "MPa"})
    in_units = firtree.load_design(path)
    assert in_units.inputs["B2"].endswith("mm") and in_units.inputs["a"].endswith("cm")
    assert firtree.calculate(in_units.inputs, units=units) == firtree.calculate(numbers,
                                                                                 units=units)
    assert in_units.allowables == {"SectionTotal": 1e8}


def test_progress_never_changes_a_study_with_grid_and_units(capsys):
    arguments = dict(vary={"B2": (0.1, 0.2), "a": (0.03, 0.05)}, allowables={"section": 1e8},
                     grid=OPTIMIZE_GRID, units="mm,MPa")
    quiet = firtree.optimize("root-force", **arguments)
    shown = firtree.optimize("root-force", progress={"file": io.StringIO()}, **arguments)
    assert plain(shown) == plain(quiet)
