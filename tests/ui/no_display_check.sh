#!/usr/bin/env bash
# firtree with no display to open:
# - --help and --version answer with status 0 and their text, before any
#   window toolkit starts;
# - the window itself says what is missing, on standard error, with status 2,
#   when neither DISPLAY nor WAYLAND_DISPLAY is set, when X is asked for by
#   name without DISPLAY, and when DISPLAY names an X server that does not
#   answer;
# - a platform that needs no display (offscreen) still starts the window, and
#   a platform of any other name is left to the toolkit (its own message).
# Usage: no_display_check.sh FIRTREE VERSION
set -u
firtree=$(realpath "$1")
version=$2
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
advice="set DISPLAY or WAYLAND_DISPLAY, or use firtree-calc"

check() {  # ARGUMENT, then the first line its output must have
  local output status
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$firtree" "$1" 2>&1)
  status=$?
  if [[ $status -ne 0 || "${output%%$'\n'*}" != "$2" ]]; then
    echo "firtree $1: status $status, output:"
    echo "$output"
    echo "expected status 0 and a first line: $2"
    failed=1
  fi
}
check --version "firtree $version"
check --help "Usage: firtree"

# A display number with no X server: neither its socket nor its lock exists.
absent=4711
while [[ -e /tmp/.X11-unix/X$absent || -e /tmp/.X$absent-lock ]]; do absent=$((absent + 1)); done

refused() {  # WHAT, the message, the environment's settings, then -- and the arguments
  local what=$1 message=$2 status settings=()
  shift 2
  while [[ $# -gt 0 && $1 != -- ]]; do settings+=("$1"); shift; done
  [[ $# -gt 0 ]] && shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM "${settings[@]}" \
    "$firtree" "$@" >"$work/out" 2>"$work/err"
  status=$?
  if [[ $status -ne 2 || -s "$work/out" || "$(cat "$work/err")" != "$message" ]]; then
    echo "firtree $what: status $status, standard output:"
    cat "$work/out"
    echo "standard error:"
    cat "$work/err"
    echo "expected status 2, nothing on standard output and on standard error: $message"
    failed=1
  fi
}
refused "with no display" "firtree: no display; $advice"
refused "with X asked for and only Wayland" "firtree: no display; $advice" \
  QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-0
refused "with an X server that does not answer" \
  "firtree: cannot open the display \":$absent\"; $advice" DISPLAY=:$absent
refused "with -display naming an X server that does not answer" \
  "firtree: cannot open the display \":$absent\"; $advice" DISPLAY=:0 -- -display :$absent

# Offscreen: the toolkit loads its platform, so the window got past the check;
# it would run until closed, so it is ended as soon as its standard error
# (read line by line through a pipe) says the platform is loaded, or when it
# ends of itself.
mkfifo "$work/offscreen.pipe"
: >"$work/offscreen.err"
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen QT_DEBUG_PLUGINS=1 \
  "$firtree" >"$work/offscreen.out" 2>"$work/offscreen.pipe") &
pid=$!
exec 3<"$work/offscreen.pipe"
while IFS= read -r line <&3 || [[ -n $line ]]; do
  printf '%s\n' "$line" >>"$work/offscreen.err"
  [[ $line == *libqoffscreen* ]] && break
done
kill "$pid" 2>/dev/null
wait "$pid"
status=$?
cat <&3 >>"$work/offscreen.err"
exec 3<&-
if ! grep -q 'libqoffscreen' "$work/offscreen.err" || grep -q 'no display' "$work/offscreen.err"; then
  echo "firtree offscreen: status $status, the offscreen platform was not loaded; standard error:"
  cat "$work/offscreen.err"
  failed=1
fi

# A platform of another name: the toolkit's own verdict, not ours.
# (In a subshell of its own, whose note of the toolkit's abort is not wanted.)
(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=no-such-platform "$firtree" \
  >"$work/out" 2>"$work/err"; exit $?) 2>/dev/null
status=$?
if [[ $status -eq 0 || $status -eq 2 ]] || ! grep -q 'no-such-platform' "$work/err" ||
  grep -q 'no display' "$work/err"; then
  echo "firtree with QT_QPA_PLATFORM=no-such-platform: status $status, standard error:"
  cat "$work/err"
  echo "expected the toolkit's own message about the platform"
  failed=1
fi
exit $failed
