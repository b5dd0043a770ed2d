#!/usr/bin/env bash
# Ctrl-C in the middle of a batch written to a file: how many of RUNS runs of
#
#   firtree-calc --csv big.csv --jobs 4 > out.csv
#
# stopped by SIGNAL (INT or TERM) leave an out.csv that ends at a whole row
# (its last byte a line feed, every line with the header's cells), and how
# many end with another status than 130. Each run gets the signal once its
# output has grown past 1 MB (its size, not a time).
#
#   bench/interrupted_rows.sh [RUNS [SIGNAL]]     # FIRTREE_CALC=path/to/firtree-calc
set -uo pipefail
set -m  # background runs as a shell with job control starts them: SIGINT not ignored

root=$(cd "$(dirname "$0")/.." && pwd)
calc=${FIRTREE_CALC:-$root/build/release/cli/firtree-calc}
runs=${1:-50} signal=${2:-INT}
[ -x "$calc" ] || { echo "no firtree-calc at $calc (build the release preset, or set FIRTREE_CALC)" >&2; exit 2; }

work=$(mktemp -d)
awk 'BEGIN {
  print "Rho,n,Cl,B2,Alpha,e1,Nz,d"
  for (i = 0; i < 3000000; i++)
    printf "%d,%d,%d,0.%d,%d,0.%03d,%d,0.0%d\n", 7800 + i % 100, 3000 + i % 7, 200000 + i % 50000,
      12 + i % 6, 20 + i % 20, 8 + i % 5, 3 + i % 4, 1 + i % 3
}' > "$work/big.csv"

whole=0 other=0
for ((run = 0; run < runs; run++)); do
  rm -f "$work/out.csv"
  LC_ALL=C "$calc" --csv "$work/big.csv" --jobs 4 > "$work/out.csv" 2> "$work/err" &
  pid=$!
  while [ "$(stat -c %s "$work/out.csv" 2> /dev/null || echo 0)" -lt 1000000 ] &&
    kill -0 "$pid" 2> /dev/null; do :; done
  kill "-$signal" "$pid"
  wait "$pid"
  status=$?
  last=$(tail -c 1 "$work/out.csv" | od -An -c | tr -d ' ')
  short=$(awk -F, 'NR == 1 { n = NF } NF != n { bad++ } END { print bad + 0 }' "$work/out.csv")
  [ "$last" = '\n' ] && [ "$short" = 0 ] && whole=$((whole + 1))
  [ "$status" = 130 ] || other=$((other + 1))
done
rm -rf "$work"
echo "SIG$signal: $whole of $runs runs ended at a whole row; $other ended with another status than 130"
