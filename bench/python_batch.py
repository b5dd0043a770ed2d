"""firtree.calculate_many on numpy arrays against the same nine stresses
written as numpy float64 formulas, on the same arrays in the same run.

The formulas are the 34 steps in double precision, without the extended
intermediate values and without any check for division by zero or overflow:
what a notebook would write by hand. calculate_many does the exact
calculation with every check, on its default number of worker threads.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_batch.py [ROWS] [REPEATS]

Prints designs per second of each (the best of REPEATS runs), their ratio, and
how far the float64 formulas stray from the exact results.
"""

from __future__ import annotations

import sys
import time

import numpy as np

import firtree


def designs(rows: int, seed: int = 1) -> dict[str, np.ndarray]:
    """Every input within 1 % of its default value."""
    rng = np.random.default_rng(seed)
    return {name: field.value * rng.uniform(0.99, 1.01, rows) for name, field in firtree.INPUTS.items()}


def numpy_formulas(c: dict[str, np.ndarray]) -> dict[str, np.ndarray]:
    Rho, n, Cl, Cb, Cp, Zl, Nz, Pu = (c[k] for k in ("Rho", "n", "Cl", "Cb", "Cp", "Zl", "Nz", "Pu"))
    B2, a, Rk, Alpha, S, d, L, L1 = (c[k] for k in ("B2", "a", "Rk", "Alpha", "S", "d", "L", "L1"))
    e1, e2, R, r, Gap, Ll, t = (c[k] for k in ("e1", "e2", "R", "r", "Gap", "Ll", "t"))
    pi = np.pi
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


def main(rows: int, repeats: int) -> None:
    columns = designs(rows)
    module_time, module_cpu, exact = best_time(lambda: firtree.calculate_many(columns), repeats)
    numpy_time, numpy_cpu, approximate = best_time(lambda: numpy_formulas(columns), repeats)
    assert (exact["error"] == "").all()
    stray = max(float(np.max(np.abs(approximate[k] / exact[k] - 1))) for k in firtree.RESULTS)
    print(f"designs: {rows:,}, best of {repeats}; calculate_many on {firtree._core.resolve_jobs(0)} threads")
    for what, wall, cpu in (("calculate_many (exact, checked)", module_time, module_cpu),
                            ("numpy float64 formulas", numpy_time, numpy_cpu)):
        print(f"{what:32} {rows / wall:12,.0f} designs/s  ({wall * 1e3:7.1f} ms wall, "
              f"{cpu / rows * 1e9:6.0f} ns processor time a design)")
    print(f"calculate_many / numpy: {module_time / numpy_time:.2f}x the wall time "
          f"(at least as fast when <= 1), {module_cpu / numpy_cpu:.2f}x the processor time; "
          f"the float64 formulas stray up to {stray:.1e} relative")


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000, int(sys.argv[2]) if len(sys.argv) > 2 else 5)
