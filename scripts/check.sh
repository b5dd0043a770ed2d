#!/usr/bin/env bash
# The checks beyond the test suite; .ci/run calls this after scripts/test.sh.
#
#   scripts/check.sh [asan] [fuzz] [install]     # default: all three, in this order
#
#   asan     every test under AddressSanitizer + UndefinedBehaviorSanitizer
#            (the `asan` preset; any report ends the test that made it)
#   fuzz     every fuzz target built with clang (the `fuzz` preset) and run
#            from its committed seed corpus for FUZZ_SECONDS (default 60) each;
#            any crash, leak, timeout or out-of-memory fails (scripts/fuzz.sh)
#   install  the optimised build (release preset, in build/package) installed
#            into a temporary prefix: files in place, the .desktop entry and
#            AppStream metainfo validated, firtree-calc run from there; then
#            the Debian package built with cpack, inspected, unpacked and its
#            firtree-calc run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(asan fuzz install)

bash scripts/bootstrap.sh

app_id=io.github.firtree.Firtree
# The nine results of the default inputs, as firtree-calc prints them: names
# and display texts of the worked example's table that every test shares.
expected_results=$(sed -n '/kWorkedResults/,/^}};/s/^ *{"\([A-Za-z]*\)", "\([^"]*\)".*/\1 \2/p' \
  tests/support/worked_example.h)
fail() { echo "check: $*" >&2; exit 1; }
[ "$(wc -l <<<"$expected_results")" -eq 9 ] || fail "tests/support/worked_example.h: no nine results"

timed() {  # timed NAME COMMAND...: runs the command, prints how long it took
  local name=$1 start
  shift
  start=$(date +%s)
  "$@"
  echo "check: $name took $(( $(date +%s) - start )) s" >&2
}

check_results() {  # check_results PROGRAM: the default results, by name
  local program=$1 output
  output=$(cd / && "$program" --decimal-mark .) || fail "$program ended with status $?"
  [ "$(awk '{print $1, $2}' <<<"$output")" = "$expected_results" ] ||
    fail "$program printed other results than the defaults':"$'\n'"$output"
}

run_asan() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  ctest --preset asan -j "$(nproc)"
}

run_fuzz() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
  FUZZ_BUILD="$root/build/fuzz" bash scripts/fuzz.sh
}

run_install() {
  local build="$root/build/package" prefix
  cmake --preset release -B "$build" -DFIRTREE_BUILD_TESTS=OFF -DFIRTREE_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build"

  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  prefix="$work/prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
  for file in bin/firtree bin/firtree-calc share/firtree/1.bmp share/firtree/sqroot.hlp \
              "share/icons/hicolor/32x32/apps/$app_id.png" "share/applications/$app_id.desktop" \
              "share/metainfo/$app_id.metainfo.xml" share/doc/firtree/LICENSE; do
    [ -f "$prefix/$file" ] || fail "cmake --install left out $file"
  done
  file -b "$prefix/share/icons/hicolor/32x32/apps/$app_id.png" | grep -q '^PNG image data, 32 x 32' ||
    fail "the installed icon is not a 32 x 32 PNG"

  local desktop="$prefix/share/applications/$app_id.desktop" configured path
  desktop-file-validate "$desktop" || fail "desktop-file-validate reported errors"
  appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli validate reported errors"
  # The entry names the directory configured for the data; in this temporary
  # prefix that directory must hold the picture the program looks for.
  configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
  path=$(sed -n 's/^Path=//p' "$desktop")
  [ "$path" = "$configured/share/firtree" ] || fail "Path=$path is not the data directory"
  [ -f "$prefix${path#"$configured"}/1.bmp" ] || fail "no 1.bmp in the entry's Path=$path"
  grep -qx "Exec=$configured/bin/firtree" "$desktop" || fail "Exec= does not name the installed program"

  check_results "$prefix/bin/firtree-calc"

  # The Debian package.
  (cd "$build" && cpack -G DEB >/dev/null)
  local deb
  deb=$(ls "$build"/firtree_*_"$(dpkg --print-architecture)".deb)
  dpkg-deb -I "$deb"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins; do
    grep -qw "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
  done
  local listing
  listing=$(dpkg-deb -c "$deb")
  for file in usr/bin/firtree usr/bin/firtree-calc usr/share/firtree/1.bmp usr/share/firtree/sqroot.hlp \
              "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
              "usr/share/icons/hicolor/32x32/apps/$app_id.png"; do
    grep -q " \./$file\$" <<<"$listing" || fail "the package lacks /$file"
  done
  dpkg-deb -x "$deb" "$work/deb"
  check_results "$work/deb/usr/bin/firtree-calc"
  echo "check: $(basename "$deb") built and checked" >&2
}

for step in "${steps[@]}"; do
  case $step in
    asan) timed "the sanitizer run" run_asan ;;
    fuzz) timed "the fuzz runs" run_fuzz ;;
    install) timed "the install and package checks" run_install ;;
    *) echo "check: unknown step $step (asan, fuzz, install)" >&2; exit 2 ;;
  esac
done
