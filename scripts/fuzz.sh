#!/usr/bin/env bash
# Runs libFuzzer targets from their committed seed corpora, one after the other.
#
#   scripts/fuzz.sh [TARGET...]          # default: every fuzz/corpus/<name>, as fuzz_<name>
#
# Environment:
#   FUZZ_SECONDS  time per target (default 60)
#   FUZZ_RUNS     stop a target after this many executions too (default: no limit)
#   FUZZ_BUILD    build directory of the `fuzz` preset (default build/fuzz)
#   FUZZ_WORK     keep the working corpora and findings here (default: a
#                 temporary directory, removed at the end)
#
# A target's own libFuzzer flags, one a line, are in fuzz/fuzz_<name>.options
# (lines starting with # are comments), e.g. a longer -max_len.
#
# The committed corpus is copied into a working corpus first, so a run never
# changes it. Any crash, sanitizer report, leak, timeout (10 s per input) or
# out-of-memory (2 GB) fails the run; the input that caused it is kept as
# <work>/<target>/findings/crash-… and its path printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:--1}
build=${FUZZ_BUILD:-$root/build/fuzz}

if [ -n "${FUZZ_WORK:-}" ]; then
  work=$FUZZ_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

status=0
for name in "${targets[@]}"; do
  name=${name#fuzz_}
  program="$build/fuzz/fuzz_$name"
  seeds="$root/fuzz/corpus/$name"
  [ -x "$program" ] || { echo "fuzz: no $program (cmake --preset fuzz && cmake --build --preset fuzz)" >&2; exit 2; }
  [ -d "$seeds" ] || { echo "fuzz: no seed corpus $seeds" >&2; exit 2; }

  corpus="$work/$name/corpus"
  findings="$work/$name/findings"
  mkdir -p "$corpus" "$findings"
  cp -n "$seeds"/* "$corpus"/

  flags=()
  if [ -f "$root/fuzz/fuzz_$name.options" ]; then
    mapfile -t flags < <(grep -v -e '^#' -e '^[[:space:]]*$' "$root/fuzz/fuzz_$name.options")
  fi

  echo "fuzz: fuzz_$name for ${seconds} s${FUZZ_RUNS:+ or $runs executions}${flags[*]:+ (${flags[*]})}" >&2
  log="$work/$name/log"
  if ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
     "$program" "$corpus" -max_total_time="$seconds" -runs="$runs" \
       -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$findings/" "${flags[@]}" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE|^Done ' "$log" | sed "s/^/fuzz_$name: /" >&2
  else
    echo "fuzz: fuzz_$name FAILED; its log:" >&2
    tail -n 60 "$log" >&2
    ls "$findings" >&2 || true
    status=1
    if [ -z "${FUZZ_WORK:-}" ]; then
      keep=$(mktemp -d)
      cp -r "$findings" "$keep/" && echo "fuzz: the failing inputs are kept in $keep/findings" >&2
    fi
  fi
done
exit $status
