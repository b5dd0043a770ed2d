#!/usr/bin/env bash
# Takes a picture of the help viewer as a user meets it: the program runs
# under Xvfb with a window manager, "Методика расчета" is pressed (focus moved
# to it from the keyboard, then Space), and the viewer window that opens with
# the calculation method is saved as docs/help-screenshot.png.
#
#   scripts/help_screenshot.sh [BUILD_DIR] [OUTPUT]
#
# BUILD_DIR (default build/release) must hold the built program app/firtree and
# the data folder data/ with 1.bmp and sqroot.hlp; the program runs there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
output=$(realpath -m "${2:-$root/docs/help-screenshot.png}")
program="$build/app/firtree"
data="$build/data"

[ -x "$program" ] || { echo "help_screenshot: no program at $program (build the target firtree)" >&2; exit 2; }
[ -f "$data/sqroot.hlp" ] || { echo "help_screenshot: no $data/sqroot.hlp (build the target firtree_help_document)" >&2; exit 2; }
mkdir -p "$(dirname "$output")"

export FIRTREE_OUTPUT="$output"
exec bash "$root/scripts/on_display.sh" "$data" "$program" '
  xdotool windowactivate --sync "$FIRTREE_WINDOW"
  sleep 0.5
  # The focus starts in Edit1; Shift+Tab wraps back to the last tab stop, "Методика расчета".
  xdotool key --window "$FIRTREE_WINDOW" --clearmodifiers shift+Tab
  sleep 0.2
  xdotool key --window "$FIRTREE_WINDOW" --clearmodifiers space

  viewer=$(timeout 20 xdotool search --sync --onlyvisible --name "^Методика расчета\$" | head -n1)
  sleep 1  # let it paint
  import -window "$viewer" "$FIRTREE_OUTPUT"
  echo "help_screenshot: wrote $FIRTREE_OUTPUT"

  # Closing the main window ends the program, and with it the viewer.
  close_and_wait 10
'
