#!/usr/bin/env bash
# Start to first paint: the program (bench/firtree_first_paint.cpp, which is
# app/main.cpp ended right after the main window's first paint) against a plain
# Qt window with the same 71 controls and no logic (bare_first_paint.cpp).
# Runs both alternately, RUNS times each, and prints the median wall time and
# the median peak resident set size of each, and their ratios.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]        (default build/release, 30)
#
# The two programs are benchmarks: the build directory is configured with them
# (the bench preset for build/release, FIRTREE_BUILD_BENCH=ON for another).
#
# The platform is offscreen unless QT_QPA_PLATFORM says otherwise (run it
# under xvfb-run with QT_QPA_PLATFORM=xcb for a real X server).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${1:-}" ]; then
  build=$(cd "$1" && pwd)
  cmake -S "$root" -B "$build" -DFIRTREE_BUILD_BENCH=ON >/dev/null
else
  build=$root/build/release
  (cd "$root" && cmake --preset bench >/dev/null)
fi
runs=${2:-30}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

cmake --build "$build" --target firtree_first_paint bare_first_paint >/dev/null
programs=("$build/bench/firtree_first_paint" "$build/bench/bare_first_paint")
data="$build/data"
mkdir -p "$data"
cd "$data"  # where the program finds 1.bmp

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One warm-up run each (font caches, page cache), then the measured runs.
for p in "${programs[@]}"; do "$p" >/dev/null 2>&1; done
for ((i = 0; i < runs; i++)); do
  for p in "${programs[@]}"; do
    name=$(basename "$p")
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$tmp/rss" "$p" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$tmp/$name.us"
    cat "$tmp/rss" >>"$tmp/$name.kb"
  done
done

median() { sort -n "$1" | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
fw=$(median "$tmp/firtree_first_paint.us"); bw=$(median "$tmp/bare_first_paint.us")
fm=$(median "$tmp/firtree_first_paint.kb"); bm=$(median "$tmp/bare_first_paint.kb")
awk -v fw="$fw" -v bw="$bw" -v fm="$fm" -v bm="$bm" -v runs="$runs" -v platform="$QT_QPA_PLATFORM" 'BEGIN {
  printf "platform %s, %d runs each, medians\n", platform, runs
  printf "%-16s %10s %16s\n", "", "wall (ms)", "peak RSS (KiB)"
  printf "%-16s %10.1f %16d\n", "firtree", fw / 1000, fm
  printf "%-16s %10.1f %16d\n", "bare Qt window", bw / 1000, bm
  printf "%-16s %10.3f %16.3f   (goal <= 1.15 on both)\n", "ratio", fw / bw, fm / bm
}'
