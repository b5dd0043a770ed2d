#!/usr/bin/env python3
"""The fir-tree root's nine stresses for every row of a CSV file, as an
engineer would write it with the csv module and floats: the peer that
bench/cli_batch.sh times firtree-calc against.

    python3 plain_python.py < rows.csv > results.csv

Columns not given take their default values; a row whose texts are not
numbers, or whose design divides by zero, gets its message in `error`."""
import csv
import math
import sys

DEFAULTS = {
    "Rho": 7850.0, "n": 3000.0, "Cl": 220000.0, "Cb": 15000.0, "Cp": 20000.0, "Zl": 92.0,
    "Nz": 4.0, "Pu": 1940.0, "B2": 0.15, "a": 0.04, "Rk": 0.625, "Alpha": 30.0, "S": 0.012,
    "d": 0.01, "L": 0.015, "L1": 0.03, "e1": 0.01, "e2": 0.005, "R": 0.002, "r": 0.001,
    "Gap": 0.0005, "Ll": 0.74, "t": 0.06,
}
RESULTS = ["SectionTension", "SectionBending", "SectionTotal", "ToothBending", "ToothShear",
           "ToothCrushing", "FirstPairBending", "FirstPairShear", "FirstPairCrushing"]


def stresses(v):
    pi = math.pi
    Rho, n, Cl, Cb, Cp, Zl, Nz, Pu = (v[k] for k in ("Rho", "n", "Cl", "Cb", "Cp", "Zl", "Nz", "Pu"))
    B2, a, Rk, Alpha, S, d, L, L1 = (v[k] for k in ("B2", "a", "Rk", "Alpha", "S", "d", "L", "L1"))
    e1, e2, R, r, Gap, Ll, t = (v[k] for k in ("e1", "e2", "R", "r", "Gap", "Ll", "t"))
    w = pi * n / 30
    rotation = Rho * w * w
    centre = Rk - L1
    upper_area = t * L + (a + t) * 0.5 * (L1 - L)
    section_force = Cl + Cb + Cp + rotation * upper_area * B2 * centre
    tension = section_force / (B2 * a)
    bending = ((Ll / 2) + L1) * Pu / (B2 * a * a / 6)
    tooth_modulus = B2 * e1 * e1 / 6
    bearing = d - R - r - Gap
    arm = bearing / 2 + R + Gap
    difference = e1 - e2
    angle = math.atan2(d / difference, 1) * 180 / pi
    tangent = math.sin(angle * pi / 180) / math.cos(angle * pi / 180)
    shear_width = e1 - (Gap + R) / tangent
    tooth_area = (e1 - 0.5 * difference) * d
    h = (Alpha / 2) * pi / 180
    cos_h = math.cos(h)
    height = cos_h * ((Nz - 1) * S + e1)
    base = a - height * 2 * (math.sin(h) / cos_h)
    root_area = height * 0.5 * (base + a) + upper_area + 2 * tooth_area * (Nz - 1) + 2 * d * e1
    root_force = rotation * root_area * 2 * pi * centre * centre / Zl
    tooth_force = (Cl + Cb + Cp + root_force) / (cos_h * 2 * Nz)
    tooth_bending = tooth_force * arm / tooth_modulus
    tooth_shear = tooth_force / (B2 * shear_width)
    tooth_crushing = tooth_force / (B2 * bearing)
    return [tension, bending, tension + bending, tooth_bending, tooth_shear, tooth_crushing,
            0.5 * Nz * tooth_bending, 0.2 * Nz * tooth_shear, 0.2 * Nz * tooth_crushing]


def main():
    reader = csv.reader(sys.stdin)
    header = next(reader)
    writer = csv.writer(sys.stdout, lineterminator="\n")
    writer.writerow(header + RESULTS + ["error"])
    for row in reader:
        values = dict(DEFAULTS)
        try:
            for name, text in zip(header, row):
                values[name] = float(text)
            results = stresses(values)
            if not all(math.isfinite(x) for x in results):
                raise OverflowError("Floating point overflow")
            writer.writerow(row + [repr(x) for x in results] + [""])
        except ValueError as error:
            writer.writerow(row + [""] * 9 + [str(error)])
        except (ZeroDivisionError, OverflowError) as error:
            writer.writerow(row + [""] * 9 + [str(error)])


if __name__ == "__main__":
    main()
