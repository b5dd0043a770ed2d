#!/usr/bin/env bash
# firtree --help and --version answer with no display at all: status 0 and
# their text, before any window toolkit starts.
# Usage: no_display_check.sh FIRTREE VERSION
set -u
firtree=$1
version=$2
failed=0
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
exit $failed
