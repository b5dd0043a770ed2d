#!/bin/sh
# The SVG of a tolerance study and of an optimisation, and the reports with
# their inline charts, are well-formed XML (xmllint), so that every browser and converter reads them.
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
"$calc" --decimal-mark . --optimize reserve-factor --vary B2=0.1:0.2 --vary Nz=3:5 --allow section=1e8 \
  --plot optimize.svg --report optimum.html >/dev/null
xmllint --noout tolerance.svg flat.svg optimize.svg
# The optimum's report: three tornado charts and the optimiser's run.
awk '/<svg /{keep=1} keep{print} /<\/svg>/{keep=0}' optimum.html > optimum.xml
[ "$(grep -c '<svg ' optimum.xml)" -eq 4 ] || { echo "expected 4 charts in optimum.html"; exit 1; }
{ echo '<charts>'; cat optimum.xml; echo '</charts>'; } | xmllint --noout -
# The report is HTML; its SVG elements, cut out, must each be XML.
awk '/<svg /{keep=1} keep{print} /<\/svg>/{keep=0}' report.html > tornado.xml
count=$(grep -c '<svg ' tornado.xml)
[ "$count" -eq 3 ] || { echo "expected 3 tornado charts, found $count"; exit 1; }
{ echo '<charts>'; cat tornado.xml; echo '</charts>'; } | xmllint --noout -
echo "well-formed: tolerance.svg flat.svg optimize.svg, optimum.html and $count tornado charts"
