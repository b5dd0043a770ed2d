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
#
# SCRIPT may call:
#   wait_for SECONDS COMMAND...   runs COMMAND every 0.1 s until it succeeds;
#                                 fails after SECONDS
#   close_and_wait [SECONDS]      closes the main window through the window
#                                 manager and waits, at most SECONDS (default
#                                 10), for the program to end; fails when it
#                                 does not end or ends with a status other than 0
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
  wait_for() {
    local limit=$1; shift
    local tries=$((limit * 10))
    until "$@"; do
      tries=$((tries - 1))
      [ "$tries" -gt 0 ] || { echo "on_display: gave up after ${limit} s waiting for: $*" >&2; return 1; }
      sleep 0.1
    done
  }
  app_ended() { ! kill -0 "$FIRTREE_APP" 2>/dev/null; }
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
  close_and_wait() {
    local limit=${1:-10} status=0
    wmctrl -i -c "$FIRTREE_WINDOW"
    if ! wait_for "$limit" eval "! kill -0 \$FIRTREE_APP 2>/dev/null"; then
      echo "on_display: the program did not end within ${limit} s of closing its window" >&2
      return 1
    fi
    wait "$FIRTREE_APP" || status=$?
    [ "$status" -eq 0 ] || { echo "on_display: the program ended with status $status" >&2; return 1; }
  }
  openbox >/dev/null 2>&1 &
  wm=$!
  # The window manager is ready once it has claimed the screen.
  wait_for 10 wm_ready
  (cd "$FIRTREE_WORKDIR" && QT_QPA_PLATFORM=xcb exec "$FIRTREE_PROGRAM") &
  FIRTREE_APP=$!
  trap "kill $FIRTREE_APP $wm 2>/dev/null || true" EXIT
  FIRTREE_WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name "^Елочный хвостовик\$" | head -n1)
  [ -n "$FIRTREE_WINDOW" ] || { echo "on_display: no window titled Елочный хвостовик" >&2; exit 1; }
  eval "$FIRTREE_SCRIPT"
'
