#!/usr/bin/env bash
# Instructions per call of functions a benchmark calls, counted by callgrind:
# the figure that stays put on a loaded or another machine, where times do not.
#
#   bench/instructions.sh PROGRAM FILTER FUNCTION...
#   bench/instructions.sh build/release/bench/root_stresses_bench . \
#       firtree::CalculateRootStresses '(anonymous namespace)::Unchecked'
#   bench/instructions.sh build/release/bench/number_text_bench . \
#       firtree::ParseInputValue strtold firtree::FormatResultValue snprintf
#
# Runs the Google Benchmark PROGRAM once under callgrind (only the benchmarks
# that match FILTER, briefly) and prints, for each FUNCTION (its name as
# callgrind shows it, without the parameter list), the calls counted, the
# instructions executed inside those calls and their ratio. A function the
# compiler inlined into its caller has no calls of its own and is reported so.
# Needs valgrind (scripts/bootstrap.sh installs it).
set -euo pipefail

[ $# -ge 3 ] || { sed -n '2,15p' "$0" >&2; exit 2; }
program=$1 filter=$2
shift 2
[ -x "$program" ] || { echo "no benchmark program $program (cmake --preset bench && cmake --build --preset bench)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "needs valgrind (scripts/bootstrap.sh installs it)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" --compress-strings=no \
  "$program" --benchmark_filter="$filter" --benchmark_min_time=0.05 \
  --benchmark_repetitions=1 >/dev/null 2>"$work/valgrind.log" ||
  { cat "$work/valgrind.log" >&2; exit 1; }

# A call site is a cfn= line, then calls=COUNT ..., then a line whose last
# field is the inclusive cost of those calls (the one event, Ir).
for function in "$@"; do
  awk -v want="$function" '
    /^cfn=/ { name = substr($0, 5); sub(/\([^()]*\)$/, "", name); sub(/\[abi:[^]]*\]$/, "", name); hit = (name == want); next }
    /^calls=/ { if (hit) { split(substr($0, 7), f, " "); calls += f[1]; take = 1 } next }
    take { cost += $NF; take = 0 }
    END {
      if (calls == 0) { printf "%s: no calls (inlined, or not run by the filter)\n", want; exit }
      printf "%s: %d calls, %d instructions, %.0f instructions per call\n", want, calls, cost, cost / calls
    }' "$work/callgrind.out"
done
