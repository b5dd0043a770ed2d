#!/usr/bin/env bash
# The batch engine of firtree-calc measured on generated mixed rows (designs
# that run, fail in a step, fail to convert, and quoted cells):
#
#   1. designs per second on 100,000 rows, --jobs 1 and the default (one job
#      per online processor), CSV and JSON Lines (median of three runs);
#   2. instructions per design (valgrind --tool=callgrind, --jobs 1), the
#      figure that does not depend on the machine's load: (I(100,000 rows) -
#      I(1 row)) / 99,999, CSV and JSON Lines;
#   3. peak memory (/usr/bin/time) for 1,000 and 1,000,000 rows, default jobs;
#   4. the same 100,000 rows through two peers an engineer would otherwise use
#      (bench/peers: the csv module with floats, and pandas + numpy), timed in
#      the same run, three times each in turns, and given as ratios of
#      medians, with their results checked against firtree-calc --exact
#      (relative difference at most 1e-9);
#   5. the output of 1,000,000 mixed rows and a malformed last row, CSV and
#      JSON, plain and with --exact --allow: byte-identical for --jobs 1, 2, 8,
#      and to FIRTREE_CALC_REFERENCE (an earlier build) when that is set.
#
#   cmake --preset release && cmake --build --preset release --target firtree-calc
#   bench/cli_batch.sh            # or FIRTREE_CALC=path/to/firtree-calc; SKIP=peers,callgrind,compare
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
calc=${FIRTREE_CALC:-$root/build/release/cli/firtree-calc}
reference=${FIRTREE_CALC_REFERENCE:-}
skip=${SKIP:-}
python=/usr/bin/python3
[ -x "$calc" ] || { echo "no firtree-calc at $calc (build the release preset, or set FIRTREE_CALC)" >&2; exit 2; }
for tool in /usr/bin/time valgrind "$python"; do
  command -v "$tool" > /dev/null || { echo "needs $tool (scripts/bootstrap.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Eight columns. Of every 100 rows: one divides by zero (e1 = 0), one is no
# number ("0,15"), one overflows (1e400), one has Nz = 0 (4 % fail); every
# 7th has a quoted cell with blanks. With `bad` set, a malformed row (too few cells) ends it.
generate() {
  awk -v rows="$1" -v bad="${3:-}" 'BEGIN {
    print "Rho,n,Cl,B2,Alpha,e1,Nz,d"
    for (i = 0; i < rows; i++) {
      k = i % 100
      e1 = (k == 99) ? "0" : sprintf("0.%03d", 8 + i % 5)
      b2 = (k == 98) ? "\"0,15\"" : (k == 97) ? "1e400" : (i % 7 == 0) ? "\" 0.15 \"" : sprintf("0.%d", 12 + i % 6)
      nz = (k == 96) ? 0 : 3 + i % 4
      printf "%d,%d,%d,%s,%d,%s,%d,0.0%d\n", 7800 + i % 100, 3000 + i % 7, 200000 + i % 50000, b2, 20 + i % 20, e1, nz, 1 + i % 3
    }
    if (bad != "") print "7850,3000"
  }' > "$2"
}

# The clock is bash's own: $(date ...) around the command would add two more
# processes to what is timed, several milliseconds on this machine.
seconds() {  # seconds INPUT OUTPUT COMMAND...: the wall time of the command, in seconds
  local input=$1 output=$2 start end
  shift 2
  start=${EPOCHREALTIME/,/.}  # the point whatever the locale
  "$@" < "$input" > "$output"
  end=${EPOCHREALTIME/,/.}
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

generate 100000 "$work/rows.csv"
echo "== throughput, 100,000 mixed rows (median of 3)"
for format in csv json; do
  for jobs in 1 default; do
    args=(--decimal-mark . --csv "$work/rows.csv" --format "$format")
    [ "$jobs" = default ] || args+=(--jobs "$jobs")
    times=()
    for _ in 1 2 3; do times+=("$(seconds /dev/null "$work/out" "$calc" "${args[@]}")"); done
    t=$(median3 "${times[@]}")
    eval "t_${format}_${jobs}=$t"
    awk -v f="$format" -v j="$jobs" -v t="$t" 'BEGIN { printf "%-4s jobs %-7s %.3f s  %9.0f designs/s\n", f, j, t, 100000 / t }'
  done
  awk -v f="$format" -v a="$(eval echo \$t_${format}_1)" -v b="$(eval echo \$t_${format}_default)" \
    'BEGIN { printf "%-4s default jobs / jobs 1: %.2fx faster (%s online processors; goal >= 1.8x on two)\n", f, a / b, "'"$(nproc)"'" }'
done

if [[ $skip != *callgrind* ]]; then
  echo "== instructions per design (callgrind, --jobs 1)"
  generate 1 "$work/one.csv"
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$calc" --jobs 1 --decimal-mark . \
      --csv "$1" --format "$2" > /dev/null 2> "$work/cg.log"
    awk '/^summary:/ { print $2 }' "$work/cg"
  }
  for format in csv json; do
    one=$(instructions "$work/one.csv" "$format")
    many=$(instructions "$work/rows.csv" "$format")
    goal=$([ "$format" = csv ] && echo 12000 || echo 16000)
    awk -v f="$format" -v a="$one" -v b="$many" -v g="$goal" \
      'BEGIN { printf "%-4s %.0f instructions per design (goal <= %d)\n", f, (b - a) / 99999, g }'
  done
fi

echo "== peak memory, default jobs"
generate 1000 "$work/small.csv"
generate 1000000 "$work/large.csv"
for format in csv json; do
  for size in small large; do
    /usr/bin/time -f "%M" -o "$work/time" "$calc" --decimal-mark . --csv "$work/$size.csv" \
      --format "$format" > /dev/null
    eval "kib_$size=$(cat "$work/time")"
  done
  awk -v f="$format" -v s="$kib_small" -v l="$kib_large" 'BEGIN {
    printf "%-4s 1,000 rows %6d KiB, 1,000,000 rows %6d KiB: ratio %.3f (goal <= 1.10, under 32768 KiB)\n", f, s, l, l / s }'
done

if [[ $skip != *peers* ]]; then
  echo "== peers, the same 100,000 rows"
  "$calc" --decimal-mark . --csv "$work/rows.csv" --exact > "$work/ours.csv"
  # Each program three times, taking turns, and the median of each: a single
  # run of firtree-calc (under 0.1 s) moves by more than the ratio's goal.
  plain=() pandas=() ours=()
  for _ in 1 2 3; do
    plain+=("$(seconds "$work/rows.csv" "$work/plain.csv" "$python" "$root/bench/peers/plain_python.py")")
    pandas+=("$(seconds "$work/rows.csv" "$work/pandas.csv" "$python" "$root/bench/peers/pandas_numpy.py")")
    ours+=("$(seconds /dev/null /dev/null "$calc" --decimal-mark . --csv "$work/rows.csv")")
  done
  t_plain=$(median3 "${plain[@]}") t_pandas=$(median3 "${pandas[@]}") t_ours=$(median3 "${ours[@]}")
  echo "runs: firtree-calc ${ours[*]} s; plain Python ${plain[*]} s; pandas + numpy ${pandas[*]} s"
  awk -v o="$t_ours" -v p="$t_plain" -v q="$t_pandas" 'BEGIN {
    printf "medians: firtree-calc (default jobs) %.3f s; plain Python %.3f s (%.1fx firtree-calc'"'"'s time; goal >= 20x); pandas + numpy %.3f s (%.1fx)\n", o, p, p / o, q, q / o }'
  printf 'plain Python:   '; "$python" "$root/bench/peers/compare.py" "$work/ours.csv" "$work/plain.csv"
  printf 'pandas + numpy: '; "$python" "$root/bench/peers/compare.py" "$work/ours.csv" "$work/pandas.csv"
fi

if [[ $skip != *compare* ]]; then
  echo "== the same bytes for --jobs 1, 2, 8 on 1,000,000 mixed rows and a malformed last row"
  generate 1000000 "$work/mixed.csv" bad
  for variant in "--format csv" "--format json" "--format csv --exact --allow section=9e7 --allow tooth-shear=1" \
                 "--format json --exact --allow section=9e7 --allow tooth-shear=1"; do
    read -r -a extra <<< "$variant"
    status=0
    "$calc" --decimal-mark . --csv "$work/mixed.csv" "${extra[@]}" --jobs 1 > "$work/j1" 2> "$work/e1" || status=$?
    [ "$status" = 2 ] || { echo "FAIL: $variant: status $status, expected 2"; exit 1; }
    for jobs in 2 8; do
      "$calc" --decimal-mark . --csv "$work/mixed.csv" "${extra[@]}" --jobs $jobs > "$work/jn" 2> "$work/en" || true
      cmp -s "$work/j1" "$work/jn" && cmp -s "$work/e1" "$work/en" || { echo "FAIL: $variant: --jobs $jobs differs"; exit 1; }
    done
    if [ -n "$reference" ]; then
      "$reference" --decimal-mark . --csv "$work/mixed.csv" "${extra[@]}" > "$work/ref" 2> /dev/null || true
      cmp -s "$work/j1" "$work/ref" || { echo "FAIL: $variant: differs from $reference"; exit 1; }
    fi
    echo "same bytes: $variant ($(wc -c < "$work/j1") bytes$([ -n "$reference" ] && echo ", and as the reference"))"
  done
fi
