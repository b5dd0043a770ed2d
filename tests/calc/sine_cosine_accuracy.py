#!/usr/bin/python3
"""SineAndCosine against mpmath: the largest error, in units in the last place
of the exact value, over random arguments of every range and the hard cases.

    sine_cosine_accuracy.py PROGRAM [--samples N] [--seed S] [--jobs J]

PROGRAM is the build's tests/calc/sine_cosine_values. The arguments: a quarter
within +-2 pi (the angles of a design), a quarter up to the reduction bound, a
half with exponents spread evenly from 2^-40 to 2^63 (glibc's range included),
each with a random significand and sign; then every hard case of
scripts/sine_cosine_cases.py. Fails when an error reaches one unit up to the
reduction bound, or two units beyond it, where glibc's sincosl gives the
values (it is within about 1.4 units), or when a value from 2^63 on is not
exactly 0.
"""
import argparse
import multiprocessing
import os
import random
import subprocess
import sys

import mpmath as mp
from mpmath.libmp import mpf_cos_sin

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import sine_cosine_cases  # noqa: E402

PRECISION = 256  # bits: 2^63 needs 63 more than the 64 and a margin for the cancellation
BOUND = sine_cosine_cases.BOUND


def random_argument(rng):
    """(significand, exponent, sign) of a random extended argument."""
    kind = rng.random()
    if kind < 0.25:
        top = mp.mpf(2) * mp.pi
    elif kind < 0.5:
        top = BOUND
    else:
        exponent = rng.randint(-40, 62)
        return rng.getrandbits(63) | (1 << 63), exponent - 63, rng.choice((1, -1))
    x = mp.mpf(rng.random()) * top
    sign, m, exponent = sine_cosine_cases.round_extended(x)
    return m, exponent, rng.choice((1, -1))


def errors(batch):
    """The largest error in units of each region, for sin and cos, in a batch
    of (x as text, x as mpf, computed sine, computed cosine)."""
    worst = {}
    for text, x, sine, cosine in batch:
        region = "below 2^63" if abs(x) < mp.mpf(2) ** 63 else "from 2^63 on"
        if abs(x) >= mp.mpf(2) ** 63:
            if sine != 0 or cosine != 0:
                worst[("not zero from 2^63 on", "")] = (mp.inf, text)
            continue
        region = "up to the bound" if abs(x) < BOUND else "beyond the bound (glibc)"
        cos_exact, sin_exact = mpf_cos_sin(x._mpf_, PRECISION)
        for name, got, exact in (("sin", sine, mp.mpf(sin_exact)), ("cos", cosine, mp.mpf(cos_exact))):
            unit = mp.mpf(2) ** (int(mp.floor(mp.log(abs(exact), 2))) - 63)
            error = float(abs(got - exact) / unit)
            key = (region, name)
            if error > worst.get(key, (-1, ""))[0]:
                worst[key] = (error, text)
    return worst


def parse_value(sign, significand, exponent):
    return int(sign) * mp.mpf(int(significand)) * mp.mpf(2) ** int(exponent)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("--samples", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=20261215)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    options = parser.parse_args()
    mp.mp.prec = PRECISION

    rng = random.Random(options.seed)
    arguments = [random_argument(rng) for _ in range(options.samples)]
    arguments += [(m, e, s) for _, s, m, e in sine_cosine_cases.hard_arguments()]
    texts = ["%s0x%xp%d" % ("-" if s < 0 else "", m, e) for m, e, s in arguments]
    output = subprocess.run([options.program], input="\n".join(texts) + "\n", text=True,
                            capture_output=True, check=True).stdout.split("\n")
    batch = []
    for text, (m, e, s), line in zip(texts, arguments, output):
        f = line.split()
        batch.append((text, s * mp.mpf(m) * mp.mpf(2) ** e, parse_value(*f[0:3]), parse_value(*f[3:6])))
    if len(batch) != len(arguments):
        sys.exit("the program answered %d of %d arguments" % (len(batch), len(arguments)))

    size = (len(batch) + options.jobs * 8 - 1) // (options.jobs * 8)
    chunks = [batch[i:i + size] for i in range(0, len(batch), size)]
    with multiprocessing.Pool(options.jobs, initializer=mp.mp.__setattr__,
                              initargs=("prec", PRECISION)) as pool:
        worst = {}
        for part in pool.map(errors, chunks):
            for key, value in part.items():
                if value[0] > worst.get(key, (-1, ""))[0]:
                    worst[key] = value
    print("%d arguments (%d random, seed %d)" % (len(batch), options.samples, options.seed))
    failed = False
    for (region, name), (error, text) in sorted(worst.items()):
        print("%-28s %-4s largest error %.4f units, at x = %s" % (region, name, error, text))
        failed |= error >= (2 if region.startswith("beyond") else 1)
    if failed:
        sys.exit("an error of one unit or more up to the bound, or of two beyond it")


if __name__ == "__main__":
    main()
