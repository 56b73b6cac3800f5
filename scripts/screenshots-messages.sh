#!/usr/bin/env bash
# Regenerates docs/screenshots/messages-*.png: the message window in its
# message and chat views, in English and Russian, drawn under a private Xvfb
# display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake --build "$build" -j8 --target qv_messages_screenshots Quorvane >/dev/null
tmp=$(mktemp -d /tmp/qvmessages-shots-XXXXXX)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"
export QT_QPA_PLATFORM=xcb
"$build/tests/qv_messages_screenshots" "$build/bin" "$top/docs/screenshots"
"$build/tests/qv_messages_screenshots" "$build/bin" "$top/docs/screenshots" QV_ru.lng -ru
echo "screenshots written to $top/docs/screenshots"
