#!/bin/sh
# Makes docs/report-title-block.png from a built firtree-calc: the top of the
# report of docs/stage5.toml (its title block above the inputs), as headless
# Chromium renders it, trimmed to the page's content.
#
#   scripts/title_block_screenshot.sh [FIRTREE_CALC]   (default build/release/cli/firtree-calc)
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
calc=$(realpath "${1:-$repo/build/release/cli/firtree-calc}")
browser=$(command -v chromium || command -v chromium-browser) || {
  echo "chromium is not installed (scripts/bootstrap.sh installs it)" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/docs"
cp "$repo/docs/stage5.toml" "$work/docs/"
cd "$work"

SOURCE_DATE_EPOCH=1798761600 "$calc" --design docs/stage5.toml --report report.html >/dev/null
profile=$(mktemp -d)
timeout 120 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$profile" --screenshot="$work/top.png" --window-size=1100,760 \
  "file://$work/report.html" >/dev/null 2>&1
rm -rf "$profile"
[ -s top.png ] || { echo "report.html: no screenshot" >&2; exit 1; }
convert top.png -trim +repage -bordercolor white -border 20 -strip top.png
cp top.png "$repo/docs/report-title-block.png"
echo "docs/report-title-block.png made"
