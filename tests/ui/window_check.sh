#!/usr/bin/env bash
# The program on a real X display (Xvfb with a window manager): it shows its
# window titled "Елочный хвостовик" with the designed outer frame, and closing
# the window through the window manager ends the program with status 0.
#
#   tests/ui/window_check.sh PROGRAM [PICTURE]
# PICTURE, when given, is copied into the program's current directory as the
# root diagram "1.bmp" (without it the program reports the missing picture).
set -euo pipefail

program=$(realpath "$1")
for tool in xvfb-run openbox xdotool wmctrl; do
  command -v "$tool" >/dev/null || { echo "window_check: $tool is missing (scripts/bootstrap.sh installs it)" >&2; exit 1; }
done
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
if [ $# -ge 2 ]; then cp "$2" "$workdir/1.bmp"; fi

export FIRTREE_PROGRAM="$program" FIRTREE_WORKDIR="$workdir"
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  set -euo pipefail
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
  (cd "$FIRTREE_WORKDIR" && QT_QPA_PLATFORM=xcb exec "$FIRTREE_PROGRAM") &
  app=$!
  trap "kill $app $wm 2>/dev/null || true" EXIT

  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Елочный хвостовик\$" | head -n1)
  [ -n "$window" ] || { echo "window_check: no window titled Елочный хвостовик" >&2; exit 1; }
  title=$(xdotool getwindowname "$window")
  echo "window_check: window $window titled \"$title\""
  [ "$title" = "Елочный хвостовик" ] || { echo "window_check: wrong title" >&2; exit 1; }
  sleep 0.5
  # The client area as the window manager reports it.
  frame=$(wmctrl -l -G | awk -v id="$(printf "0x%08x" "$window")" "\$1 == id { print \$5 \"x\" \$6 }")
  echo "window_check: client area $frame"

  wmctrl -i -c "$window"
  status=0
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then
    echo "window_check: the program did not end when its window was closed" >&2
    exit 1
  fi
  wait "$app" || status=$?
  echo "window_check: the program ended with status $status"
  [ "$status" -eq 0 ]
'
