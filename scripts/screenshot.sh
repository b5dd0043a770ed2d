#!/usr/bin/env bash
# A picture of the main window as a user sees it after pressing "РАСЧЕТ": the
# program runs under Xvfb with a window manager, the button is clicked, and
# the framed window is saved as docs/screenshot.png.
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

export FIRTREE_PROGRAM="$program" FIRTREE_DATA="$data" FIRTREE_OUTPUT="$output"
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  set -euo pipefail
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
  (cd "$FIRTREE_DATA" && QT_QPA_PLATFORM=xcb exec "$FIRTREE_PROGRAM") &
  app=$!
  trap "kill $app $wm 2>/dev/null || true" EXIT
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Елочный хвостовик\$" | head -n1)
  xdotool windowactivate --sync "$window"
  sleep 0.5
  # "РАСЧЕТ" is Button1, 161 x 41 at (96, 496) in the client area.
  xdotool mousemove --window "$window" 176 516 click 1
  sleep 0.5
  xdotool mousemove 0 0
  sleep 0.3
  import -frame -window "$window" "$FIRTREE_OUTPUT"
  echo "screenshot: wrote $FIRTREE_OUTPUT"
  wmctrl -i -c "$window"
  wait "$app"
'
