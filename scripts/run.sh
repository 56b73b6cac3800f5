#!/usr/bin/env bash
# Builds Quorvane (the programs alone, without the tests) and starts it: the
# window where a display exists, the terminal front end otherwise (the
# program decides by itself).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" -DQV_BUILD_TESTS=OFF
exec "$top/build/bin/Quorvane" "$@"
