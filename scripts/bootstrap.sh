#!/usr/bin/env bash
# Installs every Debian package that building, running and testing firtree needs.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # window
  qt6-base-dev libgl-dev
  # libraries of the calculation tools and the tests
  libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  # locale sources, compiled by the decimal-mark tests with localedef
  locales
  # fonts with Cyrillic glyphs for the window's fallbacks
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation
  # a display for screenshots and window checks
  xvfb xauth x11-utils
  # driving the window under Xvfb: a window manager to close it, key presses, screenshots
  openbox wmctrl xdotool imagemagick
  # peak memory of the batch benchmark (/usr/bin/time -v)
  time
  # instructions per call of the benchmarks (bench/instructions.sh); the code layout (scripts/format.sh)
  valgrind clang-format
  # fuzzing (libFuzzer and sanitizer runtimes)
  clang libclang-rt-14-dev
  # checking the installed desktop file and AppStream metainfo; the Debian package
  desktop-file-utils appstream dpkg-dev file
  # firtree-calc's report and chart: XML check of the SVG, rendering in a headless browser
  libxml2-utils chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "bootstrap: installing ${missing[*]}" >&2
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
