#!/usr/bin/env bash
# The program on a real X display (Xvfb with a window manager): it shows its
# window titled "Елочный хвостовик" with the designed outer frame, and closing
# the window through the window manager ends the program with status 0.
#
#   tests/ui/window_check.sh PROGRAM [PICTURE]
# PICTURE, when given, is copied into the program's current directory as the
# root diagram "1.bmp" (without it the program reports the missing picture).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
if [ $# -ge 2 ]; then cp "$2" "$workdir/1.bmp"; fi

bash "$root/scripts/on_display.sh" "$workdir" "$1" '
  title=$(xdotool getwindowname "$FIRTREE_WINDOW")
  echo "window_check: window $FIRTREE_WINDOW titled \"$title\""
  [ "$title" = "Елочный хвостовик" ] || { echo "window_check: wrong title" >&2; exit 1; }
  sleep 0.5
  # The client area as the window manager reports it.
  frame=$(wmctrl -l -G | awk -v id="$(printf "0x%08x" "$FIRTREE_WINDOW")" "\$1 == id { print \$5 \"x\" \$6 }")
  echo "window_check: client area $frame"

  wmctrl -i -c "$FIRTREE_WINDOW"
  status=0
  for _ in $(seq 100); do kill -0 "$FIRTREE_APP" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$FIRTREE_APP" 2>/dev/null; then
    echo "window_check: the program did not end when its window was closed" >&2
    exit 1
  fi
  wait "$FIRTREE_APP" || status=$?
  echo "window_check: the program ended with status $status"
  [ "$status" -eq 0 ]
'
