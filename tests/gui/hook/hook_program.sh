#!/usr/bin/env bash
# The real program under Xvfb: its hot key and its second start bring the
# main window forward from another program and from being put away with the
# close box (minimised: Xvfb has no tray). Runs in a private network
# namespace as root, so the program's fixed ports and the display are ours.
#   hook_program.sh MODE TOOLS_DIR PROGRAM_DIR
set -euo pipefail
mode=$1 tools=$2 bin=$3
if [ -z "${QVHOOK_NETNS:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root for a private network namespace"; exit 77; }
  QVHOOK_NETNS=1 exec unshare -n bash "$0" "$@"
fi
. "$(dirname "$0")/../../e2e/hook/xdisplay.sh"
export QT_QPA_PLATFORM=xcb
app=$tmp/app
mkdir -p "$app"

window other "Another program" TNotesForm

"$bin/Quorvane" --appdir "$app" --virtual-in= --virtual-out="$tmp/out.wav" >"$tmp/program.log" 2>&1 &
program=$!
pids+=($program)
main=$("$xwin" wait-class TQuorvaneMainForm) || fail "no main window: $(cat "$tmp/program.log")"

# put_away: the close box; without a tray the window is minimised.
put_away() {
  "$xwin" close "$main"
  [ "$mode" = bare ] || "$xwin" wait-state "$main" iconic || fail "closing did not put the window away"
}

echo "--- put away, then the hot key"
put_away
focus_other
hot_key
"$xwin" wait-front "$main" || fail "the hot key did not bring the main window"

echo "--- put away, then a second start, which ends at once"
put_away
focus_other
timeout 20 "$bin/Quorvane" --appdir "$app" >"$tmp/second.log" 2>&1 ||
  fail "second start: exit $? $(cat "$tmp/second.log")"
"$xwin" wait-front "$main" || fail "the second start did not bring the main window"

echo "--- the About box, opened from the Help menu, comes forward"
xdotool keydown alt keydown h keyup h keyup alt
xdotool key a
about=$("$xwin" wait-class TQVAboutBox) || fail "no About box"
focus_other
hot_key
"$xwin" wait-front "$about" || fail "the hot key did not bring the About box"
xdotool key Escape
"$xwin" wait-state "$about" missing || fail "the About box did not close"

echo "--- Exit (Alt+F4 in the main window) removes the hook and ends the program"
if [ "$mode" = bare ]; then
  hot_key
  "$xwin" wait-front "$main" || fail "the hot key did not bring the main window back"
  xdotool keydown alt keydown F4 keyup F4 keyup alt
  timeout 20 tail --pid="$program" -f /dev/null || fail "Exit did not end the program"
  wait "$program" || fail "the program ended with $?: $(cat "$tmp/program.log")"
fi
echo "PASS ($mode)"
