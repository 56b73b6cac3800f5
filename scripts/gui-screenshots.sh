#!/usr/bin/env bash
# Regenerates docs/screenshots/{en,ru}/*.png: the main window with peers of
# several states, the tray menu, every options page and the About box,
# drawn by the real widgets on a private Xvfb display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
tool=$build/tests/qv_gui_screenshots
if [ ! -x "$tool" ]; then
    cmake -S "$top" -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target qv_gui_screenshots Quorvane -j 8
fi

work=$(mktemp -d /tmp/qvgui-shots-$$-XXXX)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and tells it through fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

for lang in en ru; do
    out=$top/docs/screenshots/$lang
    rm -rf "$out"
    mkdir -p "$out"
    "$tool" "$out" "QV_$lang.lng"
    echo "wrote $(ls "$out" | wc -l) pictures to $out"
done
