#!/usr/bin/env python3
"""Checks that a peer's results agree with firtree-calc's (--exact) on the
rows where both succeeded, within a relative tolerance; prints the largest
relative difference and the rows compared.

    python3 compare.py firtree.csv peer.csv [tolerance]"""
import csv
import sys

RESULTS = ["SectionTension", "SectionBending", "SectionTotal", "ToothBending", "ToothShear",
           "ToothCrushing", "FirstPairBending", "FirstPairShear", "FirstPairCrushing"]


def main():
    tolerance = float(sys.argv[3]) if len(sys.argv) > 3 else 1e-9
    with open(sys.argv[1], newline="") as ours, open(sys.argv[2], newline="") as theirs:
        a, b = csv.DictReader(ours), csv.DictReader(theirs)
        worst, compared, rows, both_failed, disagree = 0.0, 0, 0, 0, 0
        for x, y in zip(a, b):
            rows += 1
            x_ok, y_ok = x["error"] == "", y["error"] == ""
            if not x_ok and not y_ok:
                both_failed += 1
                continue
            if x_ok != y_ok:
                disagree += 1
                continue
            compared += 1
            for name in RESULTS:
                p, q = float(x[name]), float(y[name])
                scale = max(abs(p), abs(q))
                if scale > 0:
                    worst = max(worst, abs(p - q) / scale)
    print(f"{compared} rows agree to {worst:.2e} relative (both failed: {both_failed}, "
          f"one failed: {disagree}, of {rows})")
    sys.exit(0 if worst <= tolerance and compared > 0 else 1)


if __name__ == "__main__":
    main()
