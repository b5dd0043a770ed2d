#!/usr/bin/python3
"""The hard arguments of the extended sine and cosine, found with mpmath.

    scripts/sine_cosine_cases.py closest   # per binade: how near an extended
                                           # number comes to a multiple of pi/2
    scripts/sine_cosine_cases.py table     # C++ rows of tests/calc/sine_cosine_test.cpp

An extended number is x = m * 2^(e - 63) with a 64-bit significand m. It comes
closest to a multiple n pi/2 where |m - n alpha| is smallest, alpha being pi/2
in units of 2^(e - 63); over all n up to the binade's largest, that minimum is
reached at a denominator of a convergent of alpha's continued fraction. So
each binade's least |x - n pi/2| is at least u |q alpha - p| for the last
convergent p/q with q no larger than that n: a lower bound on the reduced
argument of every x in the binade, and the x = p u nearest to it a hard case.

The table gives, for every hard argument, sin and cos rounded to nearest
extended, as hexadecimal literals.
"""
import sys

import mpmath as mp

mp.mp.prec = 600
HALF_PI = mp.pi / 2
# The reduction bound of calc/sine_cosine.h: 2^25 times pi/2's first part.
BOUND_SIGNIFICAND = 0x1921FB54444 << 23  # 0x1.921fb54444p25 as m * 2^(25 - 63)
BOUND = mp.mpf(BOUND_SIGNIFICAND) * mp.mpf(2) ** (25 - 63)


def last_convergent(alpha, largest):
    """The last convergent p/q of alpha with q <= largest."""
    p0, q0, p1, q1 = 0, 1, 1, 0
    x = alpha
    best = None
    while True:
        a = int(mp.floor(x))
        p2, q2 = a * p1 + p0, a * q1 + q0
        if q2 > largest:
            return best
        best = (p2, q2)
        p0, q0, p1, q1 = p1, q1, p2, q2
        if x == a:
            return best
        x = 1 / (x - a)


def closest(first=-1, last=62):
    """Per binade e (x in [2^e, 2^(e+1))): (e, n, p, log2 of the bound)."""
    rows = []
    for e in range(first, last + 1):
        unit = mp.mpf(2) ** (e - 63)
        largest = int(mp.floor(mp.mpf(2) ** (e + 1) / HALF_PI))
        if largest < 1:
            continue
        alpha = HALF_PI / unit
        p, q = last_convergent(alpha, largest)
        distance = abs(q * alpha - p) * unit
        rows.append((e, q, p, float(mp.log(distance, 2))))
    return rows


def extended(m, e):
    """The extended number m * 2^e as an mpf (m an integer of up to 64 bits)."""
    return mp.mpf(m) * mp.mpf(2) ** e


def round_extended(value):
    """value rounded to nearest extended: (sign, significand, exponent) with
    value ~ sign * significand * 2^exponent and a 64-bit significand."""
    if value == 0:
        return (1, 0, 0)
    sign = -1 if value < 0 else 1
    value = abs(value)
    exponent = int(mp.floor(mp.log(value, 2))) - 63
    while value >= mp.mpf(2) ** (exponent + 64):
        exponent += 1
    while value < mp.mpf(2) ** (exponent + 63):
        exponent -= 1
    significand = int(mp.nint(value / mp.mpf(2) ** exponent))
    if significand == 1 << 64:
        significand >>= 1
        exponent += 1
    return (sign, significand, exponent)


def literal(sign, significand, exponent):
    if significand == 0:
        return "0.0L"
    return "%s0x%XP%dL" % ("-" if sign < 0 else "", significand, exponent)


def hard_arguments():
    """(description, sign, significand, exponent) of each hard argument."""
    cases = []
    for e, q, p, _ in closest(-1, 25):
        # Only the binades the reduction serves; the significand p may belong
        # to a lower binade when q is below this binade's multiples.
        m, exponent = p, e - 63
        while m >= 1 << 64:
            m >>= 1
            exponent += 1
        x = extended(m, exponent)
        if x >= BOUND:
            continue
        cases.append(("closest to %d pi/2 below 2^%d" % (q, e + 1), 1, m, exponent))
        cases.append(("neighbour above of the closest to %d pi/2" % q, 1, m + 1, exponent))
    for n in (1, 2, 3, 4, 5, 7, 100, 1000003):
        s, m, exponent = round_extended(n * HALF_PI)
        cases.append(("%d pi/2 rounded" % n, s, m, exponent))
        cases.append(("%d pi/2 rounded, negated" % n, -1, m, exponent))
    s, m, exponent = round_extended(HALF_PI / 2)
    cases.append(("pi/4 rounded", 1, m, exponent))
    cases.append(("pi/4 rounded, one unit up", 1, m + 1, exponent))
    cases.append(("pi/4 rounded, one unit down", 1, m - 1, exponent))
    cases.append(("the reduction bound", 1, BOUND_SIGNIFICAND, 25 - 63))
    cases.append(("one unit below the reduction bound", 1, BOUND_SIGNIFICAND - 1, 25 - 63))
    cases.append(("one unit above the reduction bound", 1, BOUND_SIGNIFICAND + 1, 25 - 63))
    cases.append(("one unit below 2^63", 1, (1 << 64) - 1, -1))
    cases.append(("one unit below -2^63", -1, (1 << 64) - 1, -1))
    cases.append(("2^-32, the tiny limit", 1, 1 << 63, -95))
    cases.append(("one unit below 2^-32", 1, (1 << 64) - 1, -96))
    cases.append(("1e-300", *round_extended(mp.mpf("1e-300"))))
    cases.append(("2^-16000", 1, 1 << 63, -16063))
    cases.append(("one degree", *round_extended(mp.pi / 180)))
    cases.append(("63.43 degrees, the worked example's w", *round_extended(mp.atan(2))))
    cases.append(("179.9999 degrees", *round_extended(mp.mpf("179.9999") * mp.pi / 180)))
    return cases


def table():
    mp.mp.prec = 400
    print("// Generated by scripts/sine_cosine_cases.py table: x, then sin x and cos x")
    print("// rounded to nearest extended.")
    for description, sign, m, exponent in hard_arguments():
        x = sign * extended(m, exponent)
        sine, cosine = mp.sin(x), mp.cos(x)
        print("    {\"%s\", %s, %s, %s}," % (description, literal(sign, m, exponent),
                                          literal(*round_extended(sine)),
                                          literal(*round_extended(cosine))))


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else "closest"
    if command == "closest":
        print("binade   multiple n of pi/2        log2 of the least |x - n pi/2|")
        for e, q, _, bound in closest():
            print("2^%-5d  %-24d  %.2f" % (e, q, bound))
    elif command == "table":
        table()
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
