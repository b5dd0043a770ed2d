#!/usr/bin/env bash
# The program on a real X display (Xvfb with a window manager):
# - it shows its window titled "Елочный хвостовик" with the designed outer
#   frame, 816 x 652 at (244, 69);
# - the task bar names it by the program's title: WM_ICON_NAME and
#   _NET_WM_ICON_NAME are the title ("firtree" for the program firtree), and
#   the WM_CLASS class is the desktop entry's StartupWMClass, so docks group
#   the window under the entry and its icon;
# - closing the window through the window manager ends the program with
#   status 0.
#
#   tests/ui/window_check.sh PROGRAM PICTURE DESKTOP_ENTRY
# PICTURE is copied into the program's current directory as the root diagram
# "1.bmp"; DESKTOP_ENTRY is the desktop entry (or its template).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cp "$2" "$workdir/1.bmp"
FIRTREE_WM_CLASS=$(sed -n 's/^StartupWMClass=//p' "$3")
[ -n "$FIRTREE_WM_CLASS" ] || { echo "window_check: $3 has no StartupWMClass" >&2; exit 1; }
FIRTREE_TITLE=$(basename "$1")  # the program's title: its file name has no "." and is lower case
export FIRTREE_WM_CLASS FIRTREE_TITLE

bash "$root/scripts/on_display.sh" "$workdir" "$1" '
  fail() { echo "window_check: $*" >&2; exit 1; }
  title=$(xdotool getwindowname "$FIRTREE_WINDOW")
  echo "window_check: window $FIRTREE_WINDOW titled \"$title\""
  [ "$title" = "Елочный хвостовик" ] || fail "wrong title"

  # The outer frame, once the window manager has framed the window and the
  # program has set its client area to what remains inside the designed frame.
  outer_frame() {
    local extents left right top bottom x y w h
    extents=$(xprop -id "$FIRTREE_WINDOW" _NET_FRAME_EXTENTS | sed -n "s/.*= //p" | tr -d " ")
    [ -n "$extents" ] || return 1
    IFS=, read -r left right top bottom <<< "$extents"
    x=$(xwininfo -id "$FIRTREE_WINDOW" | sed -n "s/.*Absolute upper-left X: *//p")
    y=$(xwininfo -id "$FIRTREE_WINDOW" | sed -n "s/.*Absolute upper-left Y: *//p")
    w=$(xwininfo -id "$FIRTREE_WINDOW" | sed -n "s/^ *Width: *//p")
    h=$(xwininfo -id "$FIRTREE_WINDOW" | sed -n "s/^ *Height: *//p")
    echo "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))"
  }
  framed_as_designed() { [ "$(outer_frame)" = "816x652+244+69" ]; }
  if ! wait_for 10 framed_as_designed; then
    fail "outer frame $(outer_frame || echo unknown), designed 816x652+244+69"
  fi
  echo "window_check: outer frame $(outer_frame)"

  property() { xprop -id "$FIRTREE_WINDOW" "$1" | sed -n "s/^[^=]*= //p"; }
  icon_name=$(property WM_ICON_NAME)
  net_icon_name=$(property _NET_WM_ICON_NAME)
  wm_class=$(property WM_CLASS)
  echo "window_check: WM_ICON_NAME $icon_name, _NET_WM_ICON_NAME $net_icon_name, WM_CLASS $wm_class"
  [ "$icon_name" = "\"$FIRTREE_TITLE\"" ] || fail "WM_ICON_NAME is not the title \"$FIRTREE_TITLE\""
  [ "$net_icon_name" = "\"$FIRTREE_TITLE\"" ] || fail "_NET_WM_ICON_NAME is not the title \"$FIRTREE_TITLE\""
  [ "$wm_class" = "\"$FIRTREE_TITLE\", \"$FIRTREE_WM_CLASS\"" ] ||
    fail "the WM_CLASS class is not the StartupWMClass of the desktop entry \"$FIRTREE_WM_CLASS\""

  close_and_wait 10
  echo "window_check: the program ended with status 0 when its window was closed"
'
