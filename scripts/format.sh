#!/usr/bin/env bash
# Formats C++ sources with the repository's .clang-format.
#
#   scripts/format.sh                 # every tracked .cpp and .h
#   scripts/format.sh calc tests/calc # the sources under these paths
#   scripts/format.sh --check [PATH...]   # change nothing; list the files that
#                                         # differ and exit 1 if there are any
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || { echo "format: needs clang-format (apt-get install clang-format)" >&2; exit 2; }
check=false
if [ "${1:-}" = --check ]; then
  check=true
  shift
fi
mapfile -t files < <(git ls-files -- "${@:-.}" | grep -E '\.(cpp|h)$')
[ ${#files[@]} -gt 0 ] || { echo "format: no C++ sources under ${*:-.}" >&2; exit 2; }

if $check; then
  status=0
  for file in "${files[@]}"; do
    clang-format --dry-run -Werror "$file" 2>/dev/null || { echo "$file"; status=1; }
  done
  exit $status
fi
clang-format -i "${files[@]}"
