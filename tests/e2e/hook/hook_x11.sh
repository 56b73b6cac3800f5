#!/usr/bin/env bash
# The hot key and the second-start window search on a private Xvfb display,
# bare (MODE=bare) or under openbox (MODE=openbox). Stand-in windows carry the
# program's titles and classes; the keys come from xdotool through XTEST, as
# from a real keyboard.
#   hook_x11.sh MODE TOOLS_DIR HOOK_LIBRARY
set -euo pipefail
mode=$1 tools=$2 lib=$3
. "$(dirname "$0")/xdisplay.sh"

window main "Quorvane Free [bob]" TQuorvaneMainForm
window other "Quorvane notes - another program" TNotesForm

mkfifo "$tmp/host.in" "$tmp/host.out"
"$tools/qvhook_host" "$lib" <"$tmp/host.in" >"$tmp/host.out" &
pids+=($!)
exec 4>"$tmp/host.in" 6<"$tmp/host.out"
host() { echo "$*" >&4; read -r -t 20 reply <&6 || fail "host did not answer '$*'"; }
read -r -t 20 reply <&6 || fail "host did not start"
[[ $reply == installed* ]] || fail "hook not installed: $reply"

echo "--- hidden in the tray: the hot key brings the main window back"
hide_main
focus_other
hot_key
"$xwin" wait-front "$main" || fail "main window not brought forward"
grep -q '^press n' "$tmp/other.log" && grep -q '^release n' "$tmp/other.log" ||
  fail "the focused program did not receive N: $(cat "$tmp/other.log")"

if [ "$mode" = openbox ]; then
  echo "--- minimised: the hot key restores it"
  xdotool windowminimize --sync "$main"
  "$xwin" wait-state "$main" iconic || fail "main window did not minimise"
  focus_other
  hot_key
  "$xwin" wait-front "$main" || fail "minimised main window not restored"
fi

echo "--- KeyboardHook itself acts only on Ctrl+Alt+N being released"
hide_main
focus_other
for flags in 82000000 a0000000 22000000 80000000; do
  host hook 0 78 "$flags" # released with Ctrl only, Alt only, none; pressed with both
done
expect_state "$main" withdrawn "a call without the hot key"
host hook -1 78 a2000000
host hook 0 77 a2000000
expect_state "$main" withdrawn "a call with a negative code or another key"
host hook 0 78 a2000000
[ "$reply" = "done 0" ] || fail "KeyboardHook returned '$reply'"
"$xwin" wait-front "$main" || fail "a direct hot key call did not bring the main window"

echo "--- N released after the modifiers, or with Ctrl alone, does nothing"
hide_main
focus_other
xdotool key ctrl+alt+n
xdotool keydown ctrl keydown n keyup n keyup ctrl
# The observer handles keys in order: once the About box has come forward for
# the next hot key, the keys above have been judged.
window about "About" TQVAboutBox
focus_other
hot_key
"$xwin" wait-front "$about" || fail "the About box did not come forward"
expect_state "$main" withdrawn "the keys without a held Ctrl+Alt"

echo "--- the options dialog comes forward when shown and no About box exists"
kill "$about_pid"
"$xwin" wait-state "$about" missing || fail "About box did not close"
window options "Options" TQVOptionsForm
focus_other
hot_key
"$xwin" wait-front "$options" || fail "the options dialog did not come forward"
expect_state "$main" withdrawn "main window with the options dialog chosen"
xdotool windowunmap --sync "$options"
focus_other
hot_key
"$xwin" wait-front "$main" || fail "hidden options dialog: main window not forward"
expect_state "$options" withdrawn "a hidden options dialog"

echo "--- a second start brings the hidden first copy forward"
hide_main
focus_other
"$xwin" raise-first-copy || fail "the second start found no first copy"
"$xwin" wait-front "$main" || fail "second start did not bring the main window"

echo "--- removing the hook ends its thread"
host remove
[ "$reply" = "removed 1 threads 1" ] || fail "after removing: '$reply'"
host remove
[ "$reply" = "removed 0 threads 1" ] || fail "second remove: '$reply'"

echo "--- under a Cyrillic layout the key that types т is still N"
setxkbmap -layout ru
mkfifo "$tmp/ru.in"
"$tools/qvhook_host" "$lib" <"$tmp/ru.in" >"$tmp/ru.out" &
pids+=($!)
exec 8>"$tmp/ru.in"
for _ in $(seq 200); do [ -s "$tmp/ru.out" ] && break; sleep 0.1; done
grep -q '^installed' "$tmp/ru.out" || fail "hook not installed: $(cat "$tmp/ru.out")"
hide_main
focus_other
xdotool keydown ctrl keydown alt keydown Cyrillic_te keyup Cyrillic_te keyup alt keyup ctrl
"$xwin" wait-front "$main" || fail "Ctrl+Alt+N under the Russian layout"
exec 8>&-
setxkbmap -layout us

echo "--- the library is found by its bare name beside the executable"
mkdir "$tmp/app"
cp "$tools/qvhook_host" "$lib" "$tmp/app/"
out=$(echo remove | "$tmp/app/qvhook_host" 2>&1)
[[ $out == installed*$'\n'"removed 1 threads 1" ]] || fail "loading by name: '$out'"
out=$(LD_LIBRARY_PATH= "$tools/qvhook_host" </dev/null 2>&1)
[ "$out" = "not-installed" ] || fail "no library beside the executable: '$out'"

echo "--- without a display there is no hot key and no message"
out=$(DISPLAY= "$tools/qvhook_host" "$lib" </dev/null 2>&1)
[ "$out" = "not-installed" ] || fail "without a display: '$out'"
echo "PASS ($mode)"
