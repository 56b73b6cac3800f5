#!/usr/bin/env bash
# Regenerates docs/screenshots/large-font/*-ru.png: the main window, the
# conference password box, the About box and an options page in Russian at
# twice the font, each at the size it starts with, drawn by the real widgets
# on a private Xvfb display. A first argument names another folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=${1:-$top/docs/screenshots/large-font}
cmake --build "$build" --target qv_gui_screenshots -j 6 >/dev/null
work=$(mktemp -d /tmp/qv-large-font-shots-XXXX)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb QV_SCREENSHOT_FONT_SCALE=2
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/tests/qv_gui_screenshots" "$work/ru" QV_ru.lng
mkdir -p "$out"
for shot in main-window conference-password about options-7-devices; do
    cp "$work/ru/$shot.png" "$out/$shot-ru.png"
done
echo "wrote $(ls "$out"/*.png | wc -l) pictures to $out"
