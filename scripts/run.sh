#!/usr/bin/env bash
# Builds the optimised program and starts its window in the folder that holds
# the program's data files (the root diagram 1.bmp and the help document).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake --preset release >/dev/null
cmake --build --preset release
mkdir -p build/release/data
cd build/release/data
exec ../app/firtree
