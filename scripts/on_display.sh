#!/usr/bin/env bash
# Runs the program in a real X session (Xvfb with the openbox window manager)
# and then a script that drives it:
#
#   scripts/on_display.sh WORKDIR PROGRAM SCRIPT
#
# The program starts in WORKDIR (where it reads "1.bmp"). SCRIPT is bash code,
# run in the session's shell once the main window "Елочный хвостовик" is
# visible, with FIRTREE_WINDOW (its X window id) and FIRTREE_APP (the
# program's process id, so `wait "$FIRTREE_APP"` gives its exit status). The
# program and the window manager are stopped when SCRIPT ends.
set -euo pipefail

for tool in xvfb-run openbox xdotool wmctrl; do
  command -v "$tool" >/dev/null || { echo "on_display: $tool is missing (scripts/bootstrap.sh installs it)" >&2; exit 1; }
done
FIRTREE_WORKDIR=$(realpath "$1")
FIRTREE_PROGRAM=$(realpath "$2")
FIRTREE_SCRIPT=$3
export FIRTREE_WORKDIR FIRTREE_PROGRAM FIRTREE_SCRIPT

exec xvfb-run -a -s "-screen 0 1400x1024x24 -nolisten tcp" bash -c '
  set -euo pipefail
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
  (cd "$FIRTREE_WORKDIR" && QT_QPA_PLATFORM=xcb exec "$FIRTREE_PROGRAM") &
  FIRTREE_APP=$!
  trap "kill $FIRTREE_APP $wm 2>/dev/null || true" EXIT
  FIRTREE_WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name "^Елочный хвостовик\$" | head -n1)
  [ -n "$FIRTREE_WINDOW" ] || { echo "on_display: no window titled Елочный хвостовик" >&2; exit 1; }
  eval "$FIRTREE_SCRIPT"
'
