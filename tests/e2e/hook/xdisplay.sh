# Shared by the hot key tests (sourced): a private Xvfb display, openbox when
# $mode is "openbox", stand-in windows and key helpers. Needs $mode and $tools.
for tool in Xvfb xdotool setxkbmap; do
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

# A random display of our own. The server listens only on the abstract
# socket, the one clients try first: a number that another server (maybe in
# another mount namespace, invisible through /tmp) already holds makes it stop
# at once, and we draw again. No reset when the last client leaves: a short
# tool run must not find the server restarting.
start_xvfb() {
  local n
  for _ in $(seq 30); do
    n=$((200 + RANDOM % 800))
    grep -qa "X11-unix/X$n\$" /proc/net/unix && continue
    rm -f "$tmp/display"
    Xvfb ":$n" -noreset -nolisten tcp -nolisten unix -displayfd 5 -screen 0 1024x768x24 \
      5>"$tmp/display" 2>"$tmp/xvfb.log" &
    local xvfb=$!
    for _ in $(seq 200); do
      [ -s "$tmp/display" ] && break
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$tmp/display" ]; then
      pids+=("$xvfb")
      export DISPLAY=":$n"
      return 0
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  done
  fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
}
start_xvfb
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

