#!/usr/bin/env bash
# Builds Quorvane and starts it: the window where a display exists, the
# terminal front end otherwise (the program decides by itself).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
exec "$top/build/bin/Quorvane" "$@"
