#!/usr/bin/env bash
# Builds Quorvane with its tests and runs every test (unit, GUI, e2e).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" -DQV_BUILD_TESTS=ON
cd "$top/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
