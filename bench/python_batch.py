"""firtree.calculate_many on numpy arrays against the same nine stresses
written as numpy formulas, in float64 and in longdouble, on the same arrays in
the same run.

The formulas are the 34 steps without any check for division by zero or
overflow: what a notebook would write by hand. In float64 they also lack the
extended intermediate values; numpy's longdouble is the x87 extended type, the
peer of the same precision (it stores no step as a double, so its results
differ in the last bits too). calculate_many does the exact calculation with
every check, on its default number of worker threads.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_batch.py [ROWS] [REPEATS] [COLUMNS] [JOBS]

COLUMNS: "all" (default: every input within 1 % of its default) or "8" (Rho,
n, Cl, B2, Alpha, e1, Nz and d within 1 %, the rest left to their defaults:
calculate_many gets the 8 columns, the formulas every column). JOBS: calculate_many's
jobs (default: one per processor; 1 sets it against numpy's one thread). Prints designs
per second of each (the best of REPEATS runs), their ratios, and how far the
formulas stray from the exact results.
"""

from __future__ import annotations

import os
import sys
import time

import numpy as np

import firtree


EIGHT = ("Rho", "n", "Cl", "B2", "Alpha", "e1", "Nz", "d")


def designs(rows: int, names, seed: int = 1) -> dict[str, np.ndarray]:
    """The named inputs within 1 % of their default values."""
    rng = np.random.default_rng(seed)
    return {name: firtree.INPUTS[name].value * rng.uniform(0.99, 1.01, rows) for name in names}


def every_column(columns: dict[str, np.ndarray], rows: int, dtype) -> dict[str, np.ndarray]:
    """All 23 inputs as arrays of dtype: the given columns, the rest their defaults."""
    return {name: (columns[name] if name in columns else np.full(rows, field.value)).astype(dtype)
            for name, field in firtree.INPUTS.items()}


def numpy_formulas(c: dict[str, np.ndarray]) -> dict[str, np.ndarray]:
    Rho, n, Cl, Cb, Cp, Zl, Nz, Pu = (c[k] for k in ("Rho", "n", "Cl", "Cb", "Cp", "Zl", "Nz", "Pu"))
    B2, a, Rk, Alpha, S, d, L, L1 = (c[k] for k in ("B2", "a", "Rk", "Alpha", "S", "d", "L", "L1"))
    e1, e2, R, r, Gap, Ll, t = (c[k] for k in ("e1", "e2", "R", "r", "Gap", "Ll", "t"))
    pi = np.pi if Rho.dtype == np.float64 else np.longdouble("3.14159265358979323846264338327950288")
    h = ((Alpha / 2) * pi) / 180
    cos_h = np.cos(h)
    angular_speed = (pi * n) / 30
    rotation = (Rho * angular_speed) * angular_speed
    centre = Rk - L1
    upper_area = (t * L) + (((a + t) * 0.5) * (L1 - L))
    upper_force = ((rotation * upper_area) * B2) * centre
    section_force = ((Cl + Cb) + Cp) + upper_force
    section_tension = section_force / (B2 * a)
    section_modulus = ((B2 * a) * a) / 6
    section_bending = (((Ll / 2) + L1) * Pu) / section_modulus
    section_total = section_bending + section_tension
    tooth_modulus = ((B2 * e1) * e1) / 6
    bearing = ((d - R) - r) - Gap
    arm = ((bearing / 2) + R) + Gap
    difference = e1 - e2
    angle = (np.arctan2(d / difference, 1.0) * 180) / pi
    w = (angle * pi) / 180
    tangent = np.sin(w) / np.cos(w)
    shear_width = e1 - ((Gap + R) / tangent)
    tooth_area = (e1 - (0.5 * difference)) * d
    toothed_height = cos_h * (((Nz - 1) * S) + e1)
    base_width = a - ((toothed_height * 2) * (np.sin(h) / cos_h))
    root_area = ((((toothed_height * 0.5) * (base_width + a)) + upper_area)
                 + ((2 * tooth_area) * (Nz - 1))) + ((2 * d) * e1)
    root_force = (((((rotation * root_area) * 2) * pi) * centre) * centre) / Zl
    tooth_force = (((Cl + Cb) + Cp) + root_force) / ((cos_h * 2) * Nz)
    tooth_bending = (tooth_force * arm) / tooth_modulus
    tooth_shear = tooth_force / (B2 * shear_width)
    tooth_crushing = tooth_force / (B2 * bearing)
    return {
        "SectionTension": section_tension, "SectionBending": section_bending,
        "SectionTotal": section_total, "ToothBending": tooth_bending, "ToothShear": tooth_shear,
        "ToothCrushing": tooth_crushing, "FirstPairBending": (0.5 * Nz) * tooth_bending,
        "FirstPairShear": (0.2 * Nz) * tooth_shear, "FirstPairCrushing": (0.2 * Nz) * tooth_crushing,
    }


def best_time(function, repeats: int) -> tuple[float, float, dict[str, np.ndarray]]:
    """The best wall time and the best processor time (all threads) of the runs."""
    wall, cpu, result = float("inf"), float("inf"), {}
    for _ in range(repeats):
        start, start_cpu = time.perf_counter(), time.process_time()
        result = function()
        wall = min(wall, time.perf_counter() - start)
        cpu = min(cpu, time.process_time() - start_cpu)
    return wall, cpu, result


def main(rows: int, repeats: int, which: str, jobs: int | None) -> None:
    names = EIGHT if which == "8" else tuple(firtree.INPUTS)
    columns = designs(rows, names)
    doubles = every_column(columns, rows, np.float64)
    extended = every_column(columns, rows, np.longdouble)
    module_time, module_cpu, exact = best_time(lambda: firtree.calculate_many(columns, jobs=jobs),
                                                repeats)
    numpy_time, numpy_cpu, approximate = best_time(lambda: numpy_formulas(doubles), repeats)
    long_time, long_cpu, long_results = best_time(lambda: numpy_formulas(extended), repeats)
    assert (exact["error"] == "").all()
    stray = max(float(np.max(np.abs(approximate[k] / exact[k] - 1))) for k in firtree.RESULTS)
    long_stray = max(float(np.max(np.abs(long_results[k].astype(np.float64) / exact[k] - 1)))
                     for k in firtree.RESULTS)
    print(f"designs: {rows:,} ({len(names)} columns given), best of {repeats}; "
          f"calculate_many on {jobs or os.cpu_count()} threads")
    for what, wall, cpu in (("calculate_many (exact, checked)", module_time, module_cpu),
                            ("numpy float64 formulas", numpy_time, numpy_cpu),
                            ("numpy longdouble formulas", long_time, long_cpu)):
        print(f"{what:32} {rows / wall:12,.0f} designs/s  ({wall * 1e3:7.1f} ms wall, "
              f"{cpu / rows * 1e9:6.0f} ns processor time a design)")
    print(f"calculate_many / numpy float64: {module_time / numpy_time:.2f}x the wall time "
          f"(at least as fast when <= 1), {module_cpu / numpy_cpu:.2f}x the processor time; "
          f"the float64 formulas stray up to {stray:.1e} relative")
    print(f"numpy longdouble / calculate_many: {long_time / module_time:.2f}x the wall time, "
          f"{long_cpu / module_cpu:.2f}x the processor time; the longdouble formulas stray "
          f"up to {long_stray:.1e} relative")


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000,
         int(sys.argv[2]) if len(sys.argv) > 2 else 5,
         sys.argv[3] if len(sys.argv) > 3 else "all",
         int(sys.argv[4]) if len(sys.argv) > 4 else None)
