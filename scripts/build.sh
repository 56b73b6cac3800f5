#!/usr/bin/env bash
# Configures and builds into build/ (the folder build/bin is a portable install).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja "$@" >/dev/null
cmake --build "$top/build" --parallel "$(nproc)"
