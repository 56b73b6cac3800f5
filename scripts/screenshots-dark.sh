#!/usr/bin/env bash
# Regenerates docs/screenshots/dark/*.png: the main window, the options'
# View page, the tray menu and both message views under a dark Fusion
# palette, in English and (with -ru) Russian, drawn by the real widgets on a
# private Xvfb display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
if [ ! -x "$build/tests/qv_gui_screenshots" ] || [ ! -x "$build/tests/qv_messages_screenshots" ]; then
    cmake -S "$top" -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target qv_gui_screenshots qv_messages_screenshots -j 6
fi
work=$(mktemp -d /tmp/qv-dark-shots-XXXX)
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
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb QV_SCREENSHOT_PALETTE=dark
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
out=$top/docs/screenshots/dark
rm -rf "$out" && mkdir -p "$out"
for lang in en ru; do
    suffix=$([ $lang = en ] || echo "-$lang")
    "$build/tests/qv_gui_screenshots" "$work/$lang" "QV_$lang.lng"
    for shot in main-window tray-menu options-2-view; do
        cp "$work/$lang/$shot.png" "$out/$shot$suffix.png"
    done
done
"$build/tests/qv_messages_screenshots" "$build/bin" "$out"
"$build/tests/qv_messages_screenshots" "$build/bin" "$out" QV_ru.lng -ru
echo "wrote $(ls "$out" | wc -l) pictures to $out"
