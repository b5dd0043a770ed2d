#!/bin/sh
# The SVG of a tolerance study and the report with its inline tornado charts
# are well-formed XML (xmllint), so that every browser and converter reads them.
#
#   study_charts_well_formed.sh FIRTREE_CALC
#
# Exits 77 (skipped) when xmllint is not installed.
set -eu
calc=$1
if ! command -v xmllint >/dev/null 2>&1; then
  echo "xmllint is not installed (scripts/bootstrap.sh installs libxml2-utils): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$calc" --decimal-mark . --tolerance e1=0.00002 --tolerance Gap=20% --samples 2000 \
  --allow tooth-bending=96.5e6 --plot tolerance.svg >/dev/null
# Every sample the same, every stress with no allowable in range.
"$calc" --decimal-mark . --tolerance e1=0 --samples 1 --allow section=1 --plot flat.svg >/dev/null
status=0
"$calc" --decimal-mark . --report report.html --allow section=1e8 >/dev/null || status=$?
[ "$status" -eq 0 ] || { echo "the report run exited $status"; exit 1; }
xmllint --noout tolerance.svg flat.svg
# The report is HTML; its SVG elements, cut out, must each be XML.
awk '/<svg /{keep=1} keep{print} /<\/svg>/{keep=0}' report.html > tornado.xml
count=$(grep -c '<svg ' tornado.xml)
[ "$count" -eq 3 ] || { echo "expected 3 tornado charts, found $count"; exit 1; }
{ echo '<charts>'; cat tornado.xml; echo '</charts>'; } | xmllint --noout -
echo "well-formed: tolerance.svg flat.svg and $count tornado charts"
