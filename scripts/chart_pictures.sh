#!/bin/sh
# Makes the chart pictures of the docs from a built firtree-calc: docs/sweep.svg
# and docs/tolerance.svg (the charts the examples in docs/command-line.md and
# docs/studies.md draw; the docs tests compare them byte for byte) and
# docs/sweep.png, docs/tolerance.png and docs/tornado.png, rendered by
# headless Chromium (the tornado charts as the report shows them, with its
# styles).
#
#   scripts/chart_pictures.sh [FIRTREE_CALC]   (default build/release/cli/firtree-calc)
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
calc=$(realpath "${1:-$repo/build/release/cli/firtree-calc}")
browser=$(command -v chromium || command -v chromium-browser) || {
  echo "chromium is not installed (scripts/bootstrap.sh installs it)" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$calc" --decimal-mark . --sweep e2=0.004:0.016:25 --plot e2.svg --allow tooth-bending=9e7 >/dev/null
"$calc" --decimal-mark . --tolerance e1=0.00002 --tolerance Gap=20% --tolerance B2=0.0005 \
  --allow tooth-bending=96.5e6 --plot tolerance.svg >/dev/null
SOURCE_DATE_EPOCH=1800000000 "$calc" --decimal-mark . --report report.html \
  --allow section=1e8 --allow tooth-bending=9e7 --allow pair-bending=1.8e8 >/dev/null || [ $? -eq 3 ]
# The report's styles and its sensitivity section up to the charts' end.
awk '/<\/head>/{print; print "<body>"; head=1; next} !head{print}
     /<h2>Sensitivity<\/h2>/{keep=1} keep{print} keep && /<\/figure>/{exit}' report.html > tornado.html
echo '</body></html>' >> tornado.html

size() { # the width,height of an SVG file
  sed -n 's/.*<svg [^>]*width="\([0-9.]*\)" height="\([0-9.]*\)".*/\1 \2/p' "$1" | head -1 |
    awk '{ printf "%d,%d", $1 + 0.999, $2 + 0.999 }'
}
shoot() { # page png width,height
  profile=$(mktemp -d)
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --screenshot="$work/$2" --window-size="$3" \
    "file://$work/$1" >/dev/null 2>&1
  rm -rf "$profile"
  [ -s "$work/$2" ] || { echo "$1: no screenshot" >&2; exit 1; }
}
shoot e2.svg sweep.png "$(size e2.svg)"
shoot tolerance.svg tolerance.png "$(size tolerance.svg)"
shoot tornado.html tornado.png 1100,900
# The tornado page to its content, with a margin of white.
convert tornado.png -trim +repage -bordercolor white -border 20 -strip tornado.png

cp e2.svg "$repo/docs/sweep.svg"
cp tolerance.svg "$repo/docs/tolerance.svg"
cp sweep.png tolerance.png tornado.png "$repo/docs/"
echo "docs/sweep.svg, sweep.png, tolerance.svg, tolerance.png, tornado.png made"
