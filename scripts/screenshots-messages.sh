#!/usr/bin/env bash
# Regenerates docs/screenshots/messages-*.png: the message window in its
# message and chat views, in English and Russian, drawn under a private Xvfb
# display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake --build "$build" -j8 --target qv_messages_screenshots Quorvane >/dev/null
. "$top/scripts/screenshots-display.sh"
"$build/tests/qv_messages_screenshots" "$build/bin" "$top/docs/screenshots"
"$build/tests/qv_messages_screenshots" "$build/bin" "$top/docs/screenshots" QV_ru.lng -ru
echo "screenshots written to $top/docs/screenshots"
