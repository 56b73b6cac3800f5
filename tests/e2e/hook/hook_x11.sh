#!/usr/bin/env bash
# The hot key and the second-start window search on a private Xvfb display,
# bare (MODE=bare) or under openbox (MODE=openbox). Stand-in windows carry the
# program's titles and classes; the keys come from xdotool through XTEST, as
# from a real keyboard.
#   hook_x11.sh MODE TOOLS_DIR HOOK_LIBRARY
set -euo pipefail
mode=$1 tools=$2 lib=$3
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ "$mode" = bare ] || command -v openbox >/dev/null || { echo "SKIP: no openbox"; exit 77; }

tmp=$(mktemp -d "/tmp/qvhook-$$-XXXXXX")
pids=()
cleanup() {
  exec 4>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache XDG_RUNTIME_DIR=$tmp
xwin=$tools/qvhook_xwin
fail() { echo "FAIL: $*"; exit 1; }

# A display number of Xvfb's own choosing, so parallel runs never collide.
Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -n1 "$tmp/display")"
echo "display $DISPLAY"

if [ "$mode" = openbox ]; then
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  pids+=($!)
  "$xwin" wait-wm || fail "openbox did not start"
fi

# window NAME TITLE CLASS: starts a stand-in window; its id lands in $NAME.
window() {
  local name=$1
  "$xwin" window "$2" "$3" "$tmp/$name.log" >"$tmp/$name.id" &
  pids+=($!)
  eval "${name}_pid=$!"
  for _ in $(seq 200); do [ -s "$tmp/$name.id" ] && break; sleep 0.1; done
  [ -s "$tmp/$name.id" ] || fail "window $name did not appear: $(cat "$tmp"/*.log; xwininfo -root -tree; cat $tmp/openbox.log)"
  printf -v "$name" '%s' "$(cat "$tmp/$name.id")"
}

focus_other() {
  if [ "$mode" = openbox ]; then
    xdotool windowactivate --sync "$other"
  else
    xdotool windowraise "$other" windowfocus --sync "$other"
  fi
  "$xwin" wait-front "$other" || fail "could not focus the other program"
}
hide_main() {
  xdotool windowunmap --sync "$main"
  "$xwin" wait-state "$main" withdrawn || fail "main window did not hide"
}
hot_key() { xdotool keydown ctrl keydown alt keydown n keyup n keyup alt keyup ctrl; }
expect_state() {
  local got
  got=$("$xwin" state "$1")
  [ "$got" = "$2" ] || fail "$3: window is $got, expected $2"
}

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

echo "--- without a display there is no hot key and no message"
out=$(DISPLAY= "$tools/qvhook_host" "$lib" </dev/null 2>&1)
[ "$out" = "not-installed" ] || fail "without a display: '$out'"
echo "PASS ($mode)"
