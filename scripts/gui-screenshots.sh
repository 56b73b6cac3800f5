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

. "$top/scripts/screenshots-display.sh"

for lang in en ru; do
    out=$top/docs/screenshots/$lang
    rm -rf "$out"
    mkdir -p "$out"
    "$tool" "$out" "QV_$lang.lng"
    echo "wrote $(ls "$out" | wc -l) pictures to $out"
done
