#!/usr/bin/env bash
# A real Qt window hidden into the tray (and, under openbox, minimised) comes
# back through the hot key library and through a second start.
#   hook_qt.sh MODE TOOLS_DIR HOOK_LIBRARY
set -euo pipefail
mode=$1 tools=$2 lib=$3
. "$(dirname "$0")/../../e2e/hook/xdisplay.sh"
export QT_QPA_PLATFORM=xcb

window other "Another program" TNotesForm

# qt_window HOW: starts the Qt window, waits until it has hidden itself.
runs=0
qt_window() {
  runs=$((runs + 1))
  mkfifo "$tmp/qt.out.$runs"
  "$tools/qvhook_qt_window" "$lib" "$1" >"$tmp/qt.out.$runs" 2>"$tmp/qt.err" &
  qt_pid=$!
  pids+=($qt_pid)
  exec 7<"$tmp/qt.out.$runs"
  read -r -t 20 word qt_id <&7 || fail "Qt window did not start: $(cat "$tmp/qt.err")"
  [ "$word" = hidden ] || fail "Qt window: $word"
}
expect_restored() {
  read -r -t 20 word <&7 ||
    fail "$1: the Qt window did not come back: $(tail -3 "$tmp/qt.err"; "$xwin" wait-front "$qt_id" 2>&1 && echo "X: in front"; xprop -root _NET_ACTIVE_WINDOW)"
  [ "$word" = restored ] || fail "$1: $word"
  wait "$qt_pid" || fail "$1: the Qt window exited with $?"
  exec 7<&-
}

hows=hide
[ "$mode" = openbox ] && hows="hide minimize"
for how in $hows; do
  echo "--- $how, then the hot key"
  qt_window "$how"
  "$xwin" wait-state "$qt_id" "$([ "$how" = hide ] && echo withdrawn || echo iconic)" ||
    fail "the Qt window did not $how"
  focus_other
  hot_key
  expect_restored "hot key after $how"

  echo "--- $how, then a second start"
  qt_window "$how"
  "$xwin" wait-state "$qt_id" "$([ "$how" = hide ] && echo withdrawn || echo iconic)" ||
    fail "the Qt window did not $how"
  focus_other
  "$xwin" raise-first-copy || fail "second start found no window"
  expect_restored "second start after $how"
done
echo "PASS ($mode)"
