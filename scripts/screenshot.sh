#!/usr/bin/env bash
# A picture of the main window as a user sees it after pressing "РАСЧЕТ": the
# program runs under Xvfb with a window manager, the button is pressed from the
# keyboard (focus moved to it with Shift+Tab, then Space), and the framed
# window is saved as docs/screenshot.png.
#
#   scripts/screenshot.sh [BUILD_DIR] [OUTPUT]
#
# BUILD_DIR (default build/release) holds app/firtree and the data folder
# data/ with 1.bmp and sqroot.hlp; the program runs there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
output=$(realpath -m "${2:-$root/docs/screenshot.png}")
program="$build/app/firtree"
data="$build/data"

[ -x "$program" ] || { echo "screenshot: no program at $program (build the target firtree)" >&2; exit 2; }
mkdir -p "$data" "$(dirname "$output")"

export FIRTREE_OUTPUT="$output"
exec bash "$root/scripts/on_display.sh" "$data" "$program" '
  xdotool windowactivate --sync "$FIRTREE_WINDOW"
  # The focus starts in Edit1; Shift+Tab goes back through "Методика расчета",
  # Edit11 and Edit12 to "РАСЧЕТ".
  xdotool key --window "$FIRTREE_WINDOW" --clearmodifiers shift+Tab shift+Tab shift+Tab shift+Tab
  xdotool key --window "$FIRTREE_WINDOW" --clearmodifiers space
  sleep 0.5  # let it paint the results
  import -frame -window "$FIRTREE_WINDOW" "$FIRTREE_OUTPUT"
  echo "screenshot: wrote $FIRTREE_OUTPUT"
  close_and_wait 10
'
