#!/usr/bin/env bash
# Batch throughput and memory of firtree-calc: runs `firtree-calc --csv -` on
# 1,000 and on 1,000,000 generated designs and reports the peak resident set
# size of each run (memory must stay flat: the large run within 10 % of the
# small one) and designs per second.
#
#   cmake --preset release && cmake --build --preset release --target firtree-calc
#   bench/cli_batch.sh                       # or FIRTREE_CALC=path/to/firtree-calc
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
calc=${FIRTREE_CALC:-$root/build/release/cli/firtree-calc}
[ -x "$calc" ] || { echo "no firtree-calc at $calc (build the release preset, or set FIRTREE_CALC)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (scripts/bootstrap.sh installs it)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Six varying columns; every 100th design fails (e1 = 0: division by zero),
# every 37th has a quoted cell.
generate() {
  awk -v rows="$1" 'BEGIN {
    print "Rho,n,Cl,B2,Alpha,e1"
    for (i = 0; i < rows; i++) {
      e1 = (i % 100 == 99) ? "0" : sprintf("0.%03d", 8 + i % 5)
      b2 = (i % 37 == 0) ? "\" 0.15 \"" : sprintf("0.%d", 12 + i % 6)
      printf "%d,%d,%d,%s,%d,%s\n", 7800 + i % 100, 3000 + i % 7, 200000 + i % 50000, b2, 20 + i % 20, e1
    }
  }' > "$2"
}

# Prints "peak_kib seconds output_rows" of one run.
run() {
  local input=$1 format=$2
  /usr/bin/time -v -o "$work/time" "$calc" --decimal-mark . --csv - --format "$format" \
    < "$input" > "$work/out"
  local peak wall rows
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time" |
         awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  rows=$(wc -l < "$work/out")
  echo "$peak $wall $rows"
}

generate 1000 "$work/small.csv"
generate 1000000 "$work/large.csv"

for format in csv json; do
  read -r small_kib small_s small_rows < <(run "$work/small.csv" "$format")
  read -r large_kib large_s large_rows < <(run "$work/large.csv" "$format")
  awk -v f="$format" -v sk="$small_kib" -v lk="$large_kib" -v ls="$large_s" \
      -v sr="$small_rows" -v lr="$large_rows" 'BEGIN {
    printf "%-4s   1,000 rows: peak RSS %6d KiB (%d output lines)\n", f, sk, sr
    printf "%-4s 1,000,000 rows: peak RSS %6d KiB (%d output lines), %.2f s, %.0f designs/s\n",
           f, lk, lr, ls, 1000000 / ls
    printf "%-4s peak RSS ratio large/small: %.3f (goal <= 1.10)\n", f, lk / sk
  }'
done
