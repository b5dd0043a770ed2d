#!/usr/bin/env bash
# Takes a picture of the help viewer as a user meets it: the program runs
# under Xvfb with a window manager, "Методика расчета" is pressed (focus moved
# to it from the keyboard, then Space), and the viewer window that opens with
# the calculation method is saved as docs/help-screenshot.png.
#
#   scripts/help_screenshot.sh [BUILD_DIR] [OUTPUT]
#
# BUILD_DIR (default build/dev) must hold the built program app/firtree and
# the data folder data/ with 1.bmp and sqroot.hlp; the program runs there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/dev}" && pwd)
output=${2:-$root/docs/help-screenshot.png}
program="$build/app/firtree"
data="$build/data"

[ -x "$program" ] || { echo "help_screenshot: no program at $program (build the target firtree)" >&2; exit 2; }
[ -f "$data/sqroot.hlp" ] || { echo "help_screenshot: no $data/sqroot.hlp (build the target firtree_help_document)" >&2; exit 2; }

# A free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
export DISPLAY=":$display"

pids=()
alive() {  # running, not merely waiting to be reaped
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

(cd "$data" && QT_QPA_PLATFORM=xcb exec "$program") &
app=$!
pids=("$app" "${pids[@]}")

main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Елочный хвостовик$' | head -n1)
xdotool windowactivate --sync "$main"
sleep 0.5
# The focus starts in Edit1; Shift+Tab wraps back to the last tab stop, "Методика расчета".
xdotool key --window "$main" --clearmodifiers shift+Tab
sleep 0.2
xdotool key --window "$main" --clearmodifiers space

viewer=$(timeout 20 xdotool search --sync --onlyvisible --name '^Методика расчета$' | head -n1)
sleep 1  # let it paint
mkdir -p "$(dirname "$output")"
import -window "$viewer" "$output"
echo "help_screenshot: wrote $output"

# Closing the main window ends the program, and with it the viewer.
wmctrl -i -c "$main"
for _ in $(seq 50); do alive "$app" || break; sleep 0.1; done
if alive "$app"; then
  echo "help_screenshot: the program did not end when its window was closed" >&2
  exit 1
fi
wait "$app" || { echo "help_screenshot: the program ended with status $?" >&2; exit 1; }
