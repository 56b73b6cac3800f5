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
. "$top/scripts/screenshots-display.sh"
export QV_SCREENSHOT_FONT_SCALE=2
"$build/tests/qv_gui_screenshots" "$work/ru" QV_ru.lng
mkdir -p "$out"
for shot in main-window conference-password about options-7-devices; do
    cp "$work/ru/$shot.png" "$out/$shot-ru.png"
done
echo "wrote $(ls "$out"/*.png | wc -l) pictures to $out"
