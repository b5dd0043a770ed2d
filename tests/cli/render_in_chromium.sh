#!/bin/sh
# Renders a calculation report and a sweep chart of firtree-calc in headless
# Chromium and checks that each gives a PNG with something drawn on it and no
# console errors.
#
#   render_in_chromium.sh FIRTREE_CALC DATA_DIR [OUT_DIR]
#
# DATA_DIR holds 1.bmp for the report's drawing. With OUT_DIR the PNGs, the
# report and the chart are kept there (report.png, sweep.png, report.html,
# sweep.svg). Exits 77 (skipped) when Chromium is not installed.
set -eu

calc=$1
data=$2
keep=${3:-}
if [ -n "$keep" ]; then mkdir -p "$keep" && keep=$(cd "$keep" && pwd); fi

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "chromium is not installed (scripts/bootstrap.sh installs it): skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -f "$data/1.bmp" ] && cp "$data/1.bmp" "$work/"
cd "$work"

# Two stresses are over their allowables here: the run ends with status 3.
reported=0
SOURCE_DATE_EPOCH=1800000000 "$calc" --decimal-mark . --report report.html \
  --allow section=1e8 --allow tooth-bending=9e7 --allow pair-bending=1.8e8 >/dev/null || reported=$?
[ "$reported" -eq 3 ] || { echo "the report run ended with status $reported, not 3" >&2; exit 1; }
"$calc" --decimal-mark . --sweep e2=0.004:0.016:25 --plot sweep.svg \
  --allow section=1e8 --allow tooth-bending=9e7 --allow pair-bending=1.95e8 >/dev/null

status=0
render() { # file png width,height
  profile=$(mktemp -d)
  if ! timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-quic \
      --no-first-run --disable-background-networking --disable-component-update --disable-sync \
      --user-data-dir="$profile" --enable-logging=stderr --screenshot="$work/$2" \
      --window-size="$3" "file://$work/$1" >"$work/$2.log" 2>&1; then
    echo "$1: chromium failed"; cat "$work/$2.log"; status=1; return
  fi
  rm -rf "$profile"
  if [ ! -s "$work/$2" ]; then
    echo "$1: no screenshot"; cat "$work/$2.log"; status=1; return
  fi
  # Console messages of the page (a blocked resource, a script, a parse error).
  if grep -E 'CONSOLE|Failed to load|Not allowed to load|Refused to' "$work/$2.log"; then
    echo "$1: the page reported errors"; status=1; return
  fi
  if command -v convert >/dev/null 2>&1; then
    spread=$(convert "$work/$2" -colorspace gray -format '%[fx:standard_deviation]' info:)
    if [ "$spread" = "0" ]; then echo "$1: the screenshot is blank"; status=1; return; fi
  fi
  echo "$1: rendered to $2"
}

render report.html report.png 1200,1600
render sweep.svg sweep.png 860,1120

if [ -n "$keep" ]; then
  cp report.png sweep.png report.html sweep.svg "$keep/"
fi
exit $status
