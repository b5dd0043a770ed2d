#!/usr/bin/env bash
# Installs every Debian package that building, running and testing firtree needs.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # window; libxcb1-dev names the program in the X11 task bar (WM_ICON_NAME) and
  # tells whether an X display answers before the window starts
  qt6-base-dev libgl-dev libxcb1-dev
  # the report's drawing, embedded as PNG
  libpng-dev
  # libraries of the calculation tools and the tests
  libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  # the optimisation study's local method (NLopt, with its C++ header)
  libnlopt-dev libnlopt-cxx-dev
  # design files (TOML), read and written by firtree-calc and the Python module
  libtomlplusplus-dev
  # locale sources, compiled by the decimal-mark tests with localedef
  locales
  # fonts with Cyrillic glyphs for the window's fallbacks: DejaVu Sans Condensed
  # for the window, Z003 (a chancery italic) for its title
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-urw-base35
  # a display for screenshots and window checks
  xvfb xauth x11-utils
  # driving the window under Xvfb: a window manager to close it, key presses, screenshots
  openbox wmctrl xdotool imagemagick
  # the batch benchmark: peak memory (/usr/bin/time -v), instructions per design
  # (callgrind, also bench/instructions.sh), and its peer scripts in plain Python
  # and in pandas + numpy
  time valgrind python3 python3-pandas
  # the code layout (scripts/format.sh); the product's functions by length
  # (scripts/function_lengths.py)
  clang-format universal-ctags
  # fuzzing (libFuzzer and sanitizer runtimes)
  clang libclang-rt-14-dev
  # checking the installed desktop file and AppStream metainfo
  desktop-file-utils appstream file
  # the Debian packages (scripts/package.sh): dpkg-buildpackage, debhelper and
  # its Python helper dh_python3, checked against Debian policy by lintian
  dpkg-dev debhelper dh-python lintian
  # the wheel and its virtual environment (scripts/check_venv.sh): pip, venv and
  # setuptools as the build backend, all Debian's
  python3-pip python3-venv python3-setuptools python3-wheel
  # the manual page of firtree-calc, made from its --help at build time
  help2man man-db
  # firtree-calc's report and chart: XML check of the SVG, rendering in a headless
  # browser, and the report's printed pages checked (pdfinfo, pdftotext, pdfimages);
  # the charts' table of DejaVu Sans advance widths, made once by scripts/font_metrics.py
  libxml2-utils chromium poppler-utils python3-fonttools
  # the Python module, its tests, the Dask example and the chart of its notebook
  pybind11-dev python3-dev python3-numpy python3-pytest python3-pandas
  python3-dask python3-distributed python3-matplotlib
  # the module's property tests and the type check of its examples
  python3-hypothesis mypy
  # the module's progress bars (progress=True) and its pint quantities as inputs
  python3-tqdm python3-pint
  # the sine and cosine: reference values in the accuracy test (mpmath) and the
  # fit of the kernels' coefficients (scripts/fit_sine_cosine.sh)
  python3-mpmath sollya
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
