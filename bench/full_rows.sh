#!/usr/bin/env bash
# Instructions per design of firtree-calc --csv on full design rows, as a
# spreadsheet exports them: the 22 input columns but Zl, each a text of six
# significant digits within +-20 % of the default, 10,000 rows.
#
#   bench/full_rows.sh [FIRTREE_CALC] [ROWS] [TOP]
#
# Runs firtree-calc --csv FILE --decimal-mark . --jobs 1 under callgrind on 1
# row and on ROWS rows (default 10,000), CSV and JSON Lines output, and prints
# (I(ROWS) - I(1)) / (ROWS - 1) for each; with TOP (a number), also the TOP
# functions by their own instructions per design in the CSV and the JSON run.
# FLAGS adds options to every run (FLAGS=--checks: the CSV checks column);
# ROOTS=1 rounds Nz to a whole number, so that the rows are roots (with Nz
# within +-20 % of 4 every row breaks the condition that Nz be whole, and
# JSON Lines write that check in every row).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
calc=${1:-$root/build/release/cli/firtree-calc}
rows=${2:-10000}
top=${3:-0}
[ -x "$calc" ] || { echo "no firtree-calc at $calc" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "needs valgrind (scripts/bootstrap.sh installs it)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

generate() {  # generate ROWS FILE
  /usr/bin/python3 - "$1" "$2" "${ROOTS:-0}" <<'PY'
import random, sys
defaults = {"Rho": 7850, "n": 3000, "Cl": 220000, "Cb": 15000, "Cp": 20000, "Nz": 4,
            "Pu": 1940, "B2": 0.15, "a": 0.04, "Rk": 0.625, "Alpha": 30, "S": 0.012,
            "d": 0.01, "L": 0.015, "L1": 0.03, "e1": 0.01, "e2": 0.005, "R": 0.002,
            "r": 0.001, "Gap": 0.0005, "Ll": 0.74, "t": 0.06}
rows, path, roots = int(sys.argv[1]), sys.argv[2], sys.argv[3] == "1"
rng = random.Random(1)
with open(path, "w") as out:
    out.write(",".join(defaults) + "\n")
    for _ in range(rows):
        cells = []
        for name, v in defaults.items():
            value = v * rng.uniform(0.8, 1.2)
            cells.append("%d" % round(value) if roots and name == "Nz" else "%.6g" % value)
        out.write(",".join(cells) + "\n")
PY
}

instructions() {  # instructions FILE FORMAT [OUT]: instructions of one run
  local out=${3:-$work/cg.out}
  valgrind --tool=callgrind --callgrind-out-file="$out" "$calc" --csv "$1" --decimal-mark . \
    --jobs 1 --format "$2" ${FLAGS:-} >/dev/null 2>"$work/valgrind.log" || { cat "$work/valgrind.log" >&2; exit 1; }
  awk '/^summary:/ { print $2 }' "$out"
}

generate 1 "$work/one.csv"
generate "$rows" "$work/many.csv"
for format in csv json; do
  one=$(instructions "$work/one.csv" "$format")
  many=$(instructions "$work/many.csv" "$format" "$work/$format.out")
  awk -v f="$format" -v a="$one" -v b="$many" -v n="$rows" \
    'BEGIN { printf "%-4s %d rows: %.0f instructions a design\n", f, n, (b - a) / (n - 1) }'
done
if [ "$top" -gt 0 ]; then
  for format in csv json; do
    echo "== $format: own instructions a design, top $top"
    callgrind_annotate --inclusive=no "$work/$format.out" 2>/dev/null |
      awk -v n="$rows" -v top="$top" '/^ *[0-9,]+ +\(/ && shown < top {
          gsub(",", "", $1); printf "%8.0f  %s\n", $1 / n, $0; shown++ }' | cut -c1-160
  done
fi
