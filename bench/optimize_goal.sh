#!/usr/bin/env bash
# The optimiser's goal on the worked example (allowables 10 % above its
# stresses; B2, a, e1, d, Nz within +-30 %): the optimum's texts hold every
# allowable, and no feasible design among 1,000,000 seeded random designs of
# the box beats it by more than 0.1 %, for the root force, B2 and the reserve factor.
# The test suite runs the same test with 200,000 designs.
#
#   bench/optimize_goal.sh [BUILD]     # BUILD: a build with tests, default build/dev
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
FIRTREE_OPTIMIZE_RANDOM_DESIGNS=1000000 \
  "$build/tests/analysis/optimize_test" --gtest_filter='Optimize.BeatsRandomDesignsOfTheWorkedExample'
