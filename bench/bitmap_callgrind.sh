#!/usr/bin/env bash
# Instructions per read of "1.bmp" (callgrind): our reader decoding into the
# drawn image, QImage::load of the same file, and our reader on a 54-byte file
# that declares 16000 x 16000 pixels. Each is run for 10 and for 110 reads;
# the difference divided by 100 leaves out start-up and set-up.
#
#   bench/bitmap_callgrind.sh [BUILD_DIR]        (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

count() {  # count WHICH READS
  valgrind --tool=callgrind --callgrind-out-file="$tmp/out" \
    "$build/bench/bitmap_bench" --reads="$2" "$1" >/dev/null 2>"$tmp/err"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$tmp/err"
}
for which in ours qimage huge; do
  low=$(count "$which" 10)
  high=$(count "$which" 110)
  echo "$which: $(((high - low) / 100)) instructions per read"
done
