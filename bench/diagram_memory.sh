#!/usr/bin/env bash
# Peak memory of the window with the shipped "1.bmp" and with a 54-byte
# "1.bmp" whose header declares 16000 x 16000 pixels at 24 bits (its pixel
# data cut short, which is no failure): the program is started up to its first
# paint (bench/firtree_first_paint.cpp) in a folder holding each file, RUNS
# times each, and the median peak resident set size of each is printed with
# their ratio. The repaint cost of the two files is in bitmap_bench
# (BM_TenRepaints).
#
#   bench/diagram_memory.sh [BUILD_DIR] [RUNS]        (default build/release, 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-10}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

cmake --build "$build" --target firtree_first_paint firtree_root_picture >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/shipped" "$tmp/huge"
cp "$build/data/1.bmp" "$tmp/shipped/1.bmp"
# "BM", file size 54, data offset 54, a 40-byte header: 16000 x 16000, one
# plane, 24 bits, no compression; no pixel data.
printf 'BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x80\x3e\x00\x00\x80\x3e\x00\x00\x01\x00\x18\x00' \
  >"$tmp/huge/1.bmp"
head -c 24 /dev/zero >>"$tmp/huge/1.bmp"
[ "$(stat -c %s "$tmp/huge/1.bmp")" = 54 ] || { echo "the huge-header file is not 54 bytes" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for ((i = 0; i < runs; i++)); do
  for which in shipped huge; do
    (cd "$tmp/$which" && /usr/bin/time -f "%M" -o "$tmp/rss" "$build/bench/firtree_first_paint" \
      >/dev/null 2>&1)
    cat "$tmp/rss" >>"$tmp/$which.kb"
  done
done
shipped=$(median <"$tmp/shipped.kb")
huge=$(median <"$tmp/huge.kb")
echo "peak RSS, median of $runs: shipped 1.bmp $shipped KiB, 54-byte 16000x16000 header $huge KiB," \
  "ratio $(awk -v a="$huge" -v b="$shipped" 'BEGIN { printf "%.3f", a / b }')"
