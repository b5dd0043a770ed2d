#!/usr/bin/env bash
# Installs what is missing, builds the developer preset and runs every test.
#   bash scripts/test.sh            # all tests (core, cli, ui)
#   bash scripts/test.sh -L core    # extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)" "$@"
