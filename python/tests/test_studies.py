"""The studies of the module agree with firtree-calc's on the same designs,
depend only on their seed, and reject bad arguments with clear errors."""

from __future__ import annotations

import json
import re
import subprocess

import numpy as np
import pytest

import firtree
from conftest import runs_beside_other_threads

# Allowable groups of firtree-calc's --allow and the stress each limits; the
# stresses' own names are taken too.
GROUP = {"SectionTotal": "section", "ToothBending": "tooth-bending", "ToothShear": "tooth-shear",
         "ToothCrushing": "tooth-crushing", "FirstPairBending": "pair-bending",
         "FirstPairShear": "pair-shear", "FirstPairCrushing": "pair-crushing"}


def cli_json(firtree_calc: str, mark: str, design: dict[str, str], *arguments: str) -> dict:
    # The design's assignments first: --allow takes every word after it.
    assignments = [f"{name}={text}" for name, text in design.items()]
    done = subprocess.run([firtree_calc, *assignments, "--decimal-mark", mark, "--format", "json",
                           *arguments],
                          capture_output=True, check=False, timeout=300)
    # 3: the study's question has no answer within its ranges.
    assert done.returncode in (0, 3), done.stderr
    return json.loads(done.stdout)


def as_json(study: dict) -> dict:
    """A study of the module as firtree-calc writes it: tuples as lists, and
    without the Monte Carlo samples, which only the module returns."""
    study = dict(study)
    if study.get("monte_carlo") is not None:
        study["monte_carlo"] = {k: v for k, v in study["monte_carlo"].items() if k != "values"}
    return json.loads(json.dumps(study))


def number_text(value: float, mark: str) -> str:
    return repr(value).replace(".", mark)


def allow_options(allowables: dict[str, float], mark: str, by_group: bool = True) -> list[str]:
    return [f"--allow={GROUP[name] if by_group else name}={number_text(value, mark)}"
            for name, value in allowables.items()]


# (design as texts, mark): the default design, one with an input at 0 (its
# row holds absolute derivatives), one read with ",", one whose steps fail.
DESIGNS = [({}, "."), ({"Gap": "0"}, "."), ({"B2": "0,16", "Nz": "5"}, ","),
           ({"Pu": "1.79768e304"}, ".")]


@pytest.mark.parametrize("design, mark", DESIGNS)
def test_sensitivity_equals_firtree_calc(firtree_calc, design, mark):
    cli = cli_json(firtree_calc, mark, design, "--sensitivity")
    got = firtree.sensitivity(design, mark=mark)
    assert as_json(got) == cli
    assert got["nominal"] == firtree.calculate(design, mark=mark)


def test_sensitivity_figures_that_follow_from_the_formulas():
    got = firtree.sensitivity(Gap=0)
    assert got["elasticities"]["Pu"]["SectionBending"] == pytest.approx(1, rel=1e-6)
    assert got["elasticities"]["a"]["SectionBending"] == pytest.approx(-2, rel=1e-6)
    assert got["elasticities"]["B2"]["SectionBending"] == pytest.approx(-1, rel=1e-6)
    assert "Gap is 0: the absolute derivative, Pa per m" in got["notes"]["Gap"].values()


TOLERANCE_CASES = [
    # tolerances (texts, as both faces take them), design, mark, options
    ({"e1": "0.00002", "Gap": "20%", "B2": "0.0005"}, {}, ".",
     dict(samples=20_000, allowables={"ToothBending": 96.5e6})),
    ({"e1": "0,00002", "Gap": "20%"}, {"B2": "0,16"}, ",",
     dict(samples=5_000, seed=7, distribution="normal",
          allowables={"ToothBending": 89.8e6, "SectionTotal": 1e8})),
    ({"Nz": "0.5", "e2": "1%"}, {}, ".", dict(samples=0)),          # the corners alone
    ({"e1": "0.01"}, {}, ".", dict(samples=200)),                    # a corner that fails
]


@pytest.mark.parametrize("tolerances, design, mark, options", TOLERANCE_CASES)
def test_tolerance_equals_firtree_calc(firtree_calc, tolerances, design, mark, options):
    arguments = [f"--tolerance={name}={text}" for name, text in tolerances.items()]
    arguments += allow_options(options.get("allowables", {}), mark)
    arguments += [f"--samples={options['samples']}", f"--seed={options.get('seed', 1)}",
                  f"--distribution={options.get('distribution', 'uniform')}"]
    got = firtree.tolerance(tolerances, design, mark=mark, **options)
    assert as_json(got) == cli_json(firtree_calc, mark, design, *arguments)
    if options["samples"] == 0:
        assert got["monte_carlo"] is None
        return
    mc = got["monte_carlo"]
    for name, column in mc["values"].items():
        assert column.dtype == np.float64
        # The samples that are roots: the others are counted apart.
        assert len(column) == mc["samples"] - mc["failed"] - mc["non_root"]
        if len(column):
            assert column.min() == mc["stresses"][name]["min"]
            assert column.max() == mc["stresses"][name]["max"]


def test_tolerance_depends_on_the_seed_only():
    def study(**options):
        got = firtree.tolerance({"e1": 0.00002, "Gap": "20%"}, samples=3000, **options)
        return got["monte_carlo"]["stresses"], np.sort(got["monte_carlo"]["values"]["ToothBending"])

    first, first_values = study(seed=5, jobs=1)
    again, again_values = study(seed=5, jobs=2)
    other, _ = study(seed=6)
    assert first == again
    np.testing.assert_array_equal(first_values, again_values)
    assert other != first


def test_tolerance_of_zero_is_the_nominal_design_everywhere():
    got = firtree.tolerance({"e1": 0, "B2": "0%"}, samples=100)
    nominal = firtree.calculate()
    for name, value in nominal.items():
        corners = got["corners"]["stresses"][name]
        assert corners["lowest"] == corners["highest"] == value
        stresses = got["monte_carlo"]["stresses"][name]
        assert stresses["min"] == stresses["median"] == stresses["max"] == value


SOLVE_CASES = [
    # name, lo, hi, allowables, design, mark
    ("B2", 0.05, 0.5, {"SectionTotal": 100e6}, {}, "."),
    ("Gap", 0.0, 0.01, {"ToothCrushing": 200e6}, {}, "."),
    ("e1", "-0,01", "0,01", {"SectionTotal": 1e9}, {"Nz": "4"}, ","),   # ends at failures
    ("B2", 0.0069, 0.0071, {"SectionTotal": 1e6}, {}, "."),            # no interval
]


@pytest.mark.parametrize("name, lo, hi, allowables, design, mark", SOLVE_CASES)
def test_solve_equals_firtree_calc(firtree_calc, name, lo, hi, allowables, design, mark):
    def text(bound):
        return bound if isinstance(bound, str) else number_text(bound, mark)

    got = firtree.solve(name, lo, hi, allowables=allowables, inputs=design, mark=mark)
    for by_group in (True, False):
        cli = cli_json(firtree_calc, mark, design, f"--solve={name}={text(lo)}:{text(hi)}",
                       *allow_options(allowables, mark, by_group))
        assert as_json(got) == cli
    assert isinstance(got["range"], tuple)


def test_allowables_take_the_stresses_and_their_group_names_alike():
    by_name = firtree.solve("B2", 0.05, 0.5, allowables={"ToothBending": 96.5e6})
    assert firtree.solve("B2", 0.05, 0.5, allowables={"tooth-bending": 96.5e6}) == by_name
    with pytest.raises(ValueError, match="allowable 'tooth-bending' is given more than once"):
        firtree.solve("B2", 0.05, 0.5, allowables={"ToothBending": 1e8, "tooth-bending": 1e8})


def test_solve_ends_hold_and_one_step_beyond_does_not():
    got = firtree.solve("B2", 0.05, 0.5, allowables={"SectionTotal": 100e6})
    (interval,) = got["intervals"]
    limit = interval["from_limit"]
    assert limit["kind"] == "allowable" and limit["stresses"] == ["SectionTotal"]
    assert firtree.calculate(B2=interval["from"])["SectionTotal"] <= 100e6
    assert firtree.calculate(B2=limit["beyond"])["SectionTotal"] > 100e6


def test_studies_raise_the_failure_of_the_design():
    with pytest.raises(firtree.EZeroDivide) as failure:
        firtree.sensitivity(e1=0)
    assert failure.value.step is not None
    with pytest.raises(firtree.EConvertError) as failure:
        firtree.tolerance({"e1": 0.001}, B2="0,15")
    assert failure.value.input == "B2"
    with pytest.raises(firtree.EConvertError) as failure:
        firtree.solve("B2", "x", 0.5, allowables={"SectionTotal": 1e8})
    assert failure.value.input == "B2"
    with pytest.raises(firtree.EConvertError) as failure:
        firtree.tolerance({"Gap": "2O%"})
    assert failure.value.input == "Gap"


BAD_ARGUMENTS = [
    (lambda: firtree.sensitivity(Foo=1), TypeError, "unexpected keyword argument 'Foo'"),
    (lambda: firtree.sensitivity(step=0.5), ValueError, "step must lie above 0 and below 0.5"),
    (lambda: firtree.sensitivity(mark=",,"), ValueError, "decimal mark"),
    (lambda: firtree.tolerance({}), ValueError, "needs at least one toleranced input"),
    (lambda: firtree.tolerance(["e1"]), TypeError, "tolerances must be a mapping"),
    (lambda: firtree.tolerance({"E1": 0.1}), ValueError, "unknown input 'E1'"),
    (lambda: firtree.tolerance({"e1": -0.001}), ValueError, "half-width without sign"),
    (lambda: firtree.tolerance({"e1": "-1%"}), ValueError, "half-width without sign"),
    (lambda: firtree.tolerance({"e1": float("nan")}), ValueError, "half-width without sign"),
    (lambda: firtree.tolerance({"Rho": "1e310%"}), ValueError, "beyond the range of a double"),
    (lambda: firtree.tolerance({"e1": 0.001}, samples=1_000_001), ValueError,
     "samples must be from 0 to 1,000,000"),
    (lambda: firtree.tolerance({"e1": 0.001}, samples=10.0), TypeError, "samples must be an int"),
    (lambda: firtree.tolerance({"e1": 0.001}, seed=-1), ValueError, "seed must be from 0"),
    (lambda: firtree.tolerance({"e1": 0.001}, distribution="gauss"), ValueError,
     "distribution must be 'uniform' or 'normal'"),
    (lambda: firtree.tolerance({"e1": 0.001}, allowables={"Tooth": 1e8}), ValueError,
     "unknown allowable group 'Tooth'"),
    (lambda: firtree.tolerance({"e1": 0.001}, allowables={"ToothShear": 0}), ValueError,
     "must be a positive number of pascals"),
    (lambda: firtree.solve("B2", 0.5, 0.05, allowables={"SectionTotal": 1e8}), ValueError,
     "lo must be less than hi"),
    (lambda: firtree.solve("B2", 0.05, float("inf"), allowables={"SectionTotal": 1e8}), ValueError,
     "give a finite number"),
    (lambda: firtree.solve("B2", 0.05, 0.5, allowables={}), ValueError, "needs at least one allowable"),
    (lambda: firtree.solve("B2", 0.05, 0.5, allowables={"SectionTotal": 1e8}, B2=0.2), ValueError,
     "is both solved for and given"),
    (lambda: firtree.solve("b2", 0.05, 0.5, allowables={"SectionTotal": 1e8}), ValueError,
     "unknown input 'b2'"),
    (lambda: firtree.solve("B2", 0.05, 0.5, allowables={"SectionTotal": 1e8}, jobs=0), ValueError,
     "jobs must be from 1 to 1,024"),
]


@pytest.mark.parametrize("call, error, message", BAD_ARGUMENTS)
def test_studies_reject_bad_arguments(call, error, message):
    with pytest.raises(error, match=re.escape(message)):
        call()


def test_a_study_leaves_the_interpreter_to_other_threads():
    assert runs_beside_other_threads(
        lambda: firtree.tolerance({"e1": 0.00002, "Gap": "20%"}, samples=20_000, jobs=1))


# The optimum of the same study through firtree-calc and through the module:
# the same dict, figures to the last bit (JSON arrays are the module's tuples),
# with the default seed of the starts and with another one.
OPTIMIZE_CASES = [
    ("root-force", {"B2": (0.105, 0.195), "a": (0.028, 0.052), "Nz": (3, 5)},
     {"SectionTotal": 89e6, "ToothBending": 105e6}, None, None),
    ("root-force", {"B2": (0.105, 0.195), "a": (0.028, 0.052), "Nz": (3, 5)},
     {"SectionTotal": 89e6, "ToothBending": 105e6}, None, 7),
    ("reserve-factor", {"B2": (0.12, 0.18), "e1": (0.008, 0.012)},
     {"SectionTotal": 89e6, "ToothCrushing": 47e6}, None, None),
    ("e1", {"e1": (0.005, 0.0099)}, {"ToothShear": 40e6}, True, None),
]


def plain_json(value):
    return json.loads(json.dumps(value))


@pytest.mark.parametrize("objective, vary, allowables, maximize, seed", OPTIMIZE_CASES)
def test_optimize_equals_firtree_calc(firtree_calc, objective, vary, allowables, maximize, seed):
    arguments = ["--optimize", objective, *allow_options(allowables, ".")]
    for name, (lo, hi) in vary.items():
        arguments.append(f"--vary={name}={lo!r}:{hi!r}")
    if maximize is not None:
        arguments.append("--maximize" if maximize else "--minimize")
    seeded = {}
    if seed is not None:
        arguments.append(f"--seed={seed}")
        seeded["seed"] = seed
    cli = cli_json(firtree_calc, ".", {}, *arguments)
    got = firtree.optimize(objective, vary=vary, allowables=allowables, maximize=maximize,
                           **seeded)
    assert got["vary"][0]["range"] == tuple(vary[got["vary"][0]["input"]])
    assert plain_json(got) == cli
    assert got["found"]
    # The optimum's texts, calculated again, hold every allowable.
    again = firtree.calculate(got["optimum"]["inputs"])
    assert again == got["optimum"]["stresses"]
    assert all(abs(again[name]) <= limit for name, limit in allowables.items())


def calculates_finite_and_not_negative(inputs) -> bool:
    """The design, typed back, has finite inputs and no negative stress."""
    result = firtree.calculate(inputs)
    return (all(np.isfinite(float(value)) for value in dict(inputs).values())
            and all(value >= 0 for value in result.values()))


def test_the_optimizer_answers_with_a_root_or_none():
    allowables = {"SectionTotal": 1e8, "ToothBending": 1.2e8}
    none = firtree.optimize("root-force", vary={"B2": (0.1, 0.2), "a": (0.03, 0.05)},
                            allowables=allowables, Nz=2, Zl=50)
    assert not none["found"]
    assert not none["optimum"]["holds"]
    assert none["optimum"]["objective"] is None or np.isfinite(none["optimum"]["objective"])
    assert "nan" not in json.dumps(none["optimum"]["inputs"]).lower()

    many = firtree.optimize("root-force",
                            vary={"Nz": (1, 100), "B2": (0.1, 0.2), "a": (0.03, 0.05)},
                            allowables=allowables)
    assert many["found"]
    optimum = many["optimum"]
    assert optimum["root"] and optimum["checks"] == []
    assert optimum["root_force"] > 0
    assert all(stress >= 0 for stress in optimum["stresses"].values())
    assert calculates_finite_and_not_negative(optimum["inputs"])


def test_solve_ends_where_the_bearing_face_is_used_up():
    got = firtree.solve("Gap", 0, 0.01, allowables={"SectionTotal": 1e8})
    (interval,) = got["intervals"]
    limit = interval["to_limit"]
    assert limit["kind"] == "root" and limit["conditions"] == ["bearing-face"]
    assert limit["checks"][0].startswith("the radii R and r and the gap leave a tooth no bearing "
                                         "face: BearingWidth = d − R − r − Gap = ")
    assert interval["to"] < 0.007 <= limit["beyond"]
    assert calculates_finite_and_not_negative({"Gap": interval["to"]})


def test_optimize_rejects_bad_arguments():
    with pytest.raises(ValueError, match="the objective a is not among the inputs varied"):
        firtree.optimize("a", vary={"B2": (0.1, 0.2)}, allowables={"SectionTotal": 1e8})
    with pytest.raises(ValueError, match="unknown objective 'mass'"):
        firtree.optimize("mass", vary={"B2": (0.1, 0.2)}, allowables={"SectionTotal": 1e8})
    with pytest.raises(ValueError, match=r"optimize\(\) needs at least one allowable"):
        firtree.optimize("B2", vary={"B2": (0.1, 0.2)}, allowables={})
    with pytest.raises(ValueError, match="the range of B2: FROM must be less than TO"):
        firtree.optimize("B2", vary={"B2": (0.2, 0.1)}, allowables={"SectionTotal": 1e8})
    with pytest.raises(TypeError, match="must be a pair"):
        firtree.optimize("B2", vary={"B2": 0.1}, allowables={"SectionTotal": 1e8})


def test_optimize_leaves_the_interpreter_to_other_threads():
    assert runs_beside_other_threads(
        lambda: firtree.optimize("root-force", vary={"B2": (0.1, 0.2), "a": (0.03, 0.05),
                                                     "Zl": (40, 44)},
                                 allowables={"SectionTotal": 89e6}, starts=4, jobs=1))


# grid= as firtree-calc's --grid: the same dict to the last bit, the optimum on
# the grid (a text with a unit or a number in SI units alike), its texts to
# the grid's digits, and holding every allowable when calculated again.
GRID_CASES = [
    ({"a": "0.01mm"}, ["--grid=a=0.01mm"]),
    ({"a": 1e-5, "B2": "0.5 mm"}, ["--grid=a=1e-5", "--grid=B2=0.5mm"]),
]


@pytest.mark.parametrize("grid, options", GRID_CASES)
def test_optimize_on_a_grid_equals_firtree_calc(firtree_calc, grid, options):
    vary = {"B2": (0.105, 0.195), "a": (0.028, 0.052), "Nz": (3, 5)}
    allowables = {"SectionTotal": 89e6, "ToothBending": 105e6}
    arguments = ["--optimize", "root-force", *allow_options(allowables, "."), *options]
    for name, (lo, hi) in vary.items():
        arguments.append(f"--vary={name}={lo!r}:{hi!r}")
    cli = cli_json(firtree_calc, ".", {}, *arguments)
    got = firtree.optimize("root-force", vary=vary, allowables=allowables, grid=grid)
    assert plain_json(got) == cli
    assert got["found"]
    assert set(got["grid"]) == set(grid)
    steps = {"a": (1e-5, 5), "B2": (5e-4, 4)}  # step, its decimals
    for name in grid:
        text = got["optimum"]["inputs"][name]
        step, decimals = steps[name]
        assert len(text.split(".")[1]) == decimals, text
        multiple = float(text) / step
        assert abs(multiple - round(multiple)) < 1e-6, text
    again = firtree.calculate(got["optimum"]["inputs"])
    assert again == got["optimum"]["stresses"]
    assert all(abs(again[name]) <= limit for name, limit in allowables.items())


def test_solve_on_a_grid_equals_firtree_calc(firtree_calc):
    cli = cli_json(firtree_calc, ".", {}, "--solve=B2=0.05:0.5", "--allow=section=100e6",
                   "--grid=B2=0.5mm")
    got = firtree.solve("B2", 0.05, 0.5, allowables={"SectionTotal": 100e6}, grid={"B2": "0.5mm"})
    assert plain_json(got) == cli
    assert got["grid"] == 0.0005
    assert got["intervals"][0]["from"] == 0.115
    assert firtree.calculate({"B2": 0.115})["SectionTotal"] <= 100e6
    assert firtree.calculate({"B2": 0.1145})["SectionTotal"] > 100e6
    coarse = firtree.solve("Gap", 0.004, 0.0069, allowables={"ToothCrushing": 2e8},
                           grid={"Gap": 0.006})
    assert coarse["intervals"] == []


@pytest.mark.parametrize("grid, error, message", [
    ({"B2": 0}, ValueError, r"grid of 'B2': the resolution must be a positive finite number"),
    ({"B2": "0.5MPa"}, ValueError, r"grid of 'B2': B2: \"MPa\" is no unit of a length"),
    ({"e1": "0.01mm"}, ValueError, r"grid of 'e1': e1 is not among the inputs the study moves"),
    ({"B2": [1]}, TypeError, r"grid of 'B2': expected a number or a str"),
    ({"Bx": 1}, ValueError, r"Bx"),
    ([("B2", 1)], TypeError, r"grid must be a mapping"),
])
def test_grid_rejects_what_the_study_cannot_use(grid, error, message):
    with pytest.raises(error, match=message):
        firtree.optimize("B2", vary={"B2": (0.05, 0.5)}, allowables={"SectionTotal": 1e8},
                         grid=grid)
    with pytest.raises(error, match=message):
        firtree.solve("B2", 0.05, 0.5, allowables={"SectionTotal": 1e8}, grid=grid)
