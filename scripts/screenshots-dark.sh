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
. "$top/scripts/screenshots-display.sh"
export QV_SCREENSHOT_PALETTE=dark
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
