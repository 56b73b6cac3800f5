#!/usr/bin/env bash
# The real program under Xvfb with a window manager (openbox), where a real
# frame matters: window places survive restarts unchanged, restored windows
# keep their title bars on the screen and fit it, "Always on top" keeps the
# X11 class that the hot key and a second start look for, the windows ask
# for no minimise or maximise buttons, and a Qt window whose native window
# is replaced gets the class again.
#   window_places_test.sh QUORVANE IDENTITY_PROBE
set -uo pipefail
program=$1 probe=$2
for tool in Xvfb openbox xdotool xprop xwininfo unshare; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root (a private network namespace for port 2000)"; exit 77; }
work=$(mktemp -d /tmp/qvgui-places-$$-XXXX)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$work/app" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# The program and its display in a private network namespace: port 2000 is
# ours alone, and so is the display's abstract socket.
unshare -n bash -s "$program" "$probe" "$work" <<'INNER'
set -uo pipefail
program=$1 probe=$2 work=$3
registry=$XDG_CONFIG_HOME/Quorvane/Registry.conf
ip link set lo up 2>/dev/null
fail() {
    { echo "FAIL: $*"; tail -20 "$work/program.log" 2>/dev/null; } >&2
    exit 1
}
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -nolisten unix -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids=($!)
trap 'kill ${pids[*]} 2>/dev/null; wait 2>/dev/null' EXIT
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

# The shown window of an X11 class, searched the way the hot key does. A
# start on a loaded machine can take many seconds: wait up to a minute.
window_of() {
    local id
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --class "^$1\$" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
# The frame of a client window: "left top width height", once framed.
frame_of() {
    local ax ay w h extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
    [ -n "$extents" ] || return 1
    eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/{print "ax="$4} /Absolute upper-left Y/{print "ay="$4} /Width:/{print "w="$2} /Height:/{print "h="$2}')"
    set -- $extents
    echo "$((ax - $1)) $((ay - $3)) $((w + $1 + $2)) $((h + $3 + $4))"
}
# Waits until the frame's left and top are as given; prints the frame.
expect_corner() { # ID LEFT TOP WHAT
    local frame=""
    for _ in $(seq 200); do
        frame=$(frame_of "$1") && [ "${frame% * *}" = "$2 $3" ] && { echo "$frame"; return 0; }
        sleep 0.1
    done
    fail "$4: frame at ${frame:-none}, expected its corner at $2 $3"
}
start() {
    "$program" --appdir "$work/app" >>"$work/program.log" 2>&1 &
    pid=$!
    main=$(window_of TQuorvaneMainForm) || fail "no main window"
}
stop() {
    kill -TERM "$pid"
    wait "$pid" || fail "the program ended with $?"
}
store() { # NAME VALUE...: registry values for the next start
    while [ $# -gt 0 ]; do
        sed -i "s/^$1=.*/$1=$2/" "$registry"
        shift 2
    done
}
keys() { # ID KEYS: typed into the window
    xdotool windowactivate --sync "$1" >/dev/null 2>&1
    xdotool key "$2"
}

# The first run writes the registry; then the main window goes to 200,301.
start
stop
[ -f "$registry" ] || fail "no registry written on exit"
store MainForm_Left 200 MainForm_Top 301 MessageForm_Left 0 MessageForm_Top 0
for run in 1 2 3; do
    start
    expect_corner "$main" 200 301 "start $run" >/dev/null
    stop
done
echo "the main window stays at 200,301 over three restarts"

# A message window stored at 0,0 (as one that was never shown) opens with
# its title bar on the screen.
start
keys "$main" ctrl+s
message=$(window_of TQVMessageForm) || fail "the message window did not open"
expect_corner "$message" 0 0 "message window stored at 0,0" >/dev/null
echo "the message window stored at 0,0 has its frame there"

# Only a close button: no minimise or maximise in the window's own hints
# (openbox keeps its buttons whatever a window asks; other desktops obey).
hints=$(xprop -id "$main" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ',')
set -- $hints
[ $# -ge 3 ] || fail "main window has no Motif hints"
(( ($2 & 0x18) == 0 && ($3 & 0x60) == 0 )) || fail "main window asks for minimise or maximise: $hints"
keys "$main" ctrl+p
options=$(window_of TQVOptionsForm) || fail "the options dialog did not open"
set -- $(xprop -id "$options" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ',')
(( ($2 & 0x18) == 0 && ($3 & 0x60) == 0 )) || fail "options dialog asks for minimise or maximise: $*"
keys "$options" Escape
echo "main window and options dialog ask for a close button only"

# Always on top, on and off: the class stays, the place too.
for state in on off; do
    keys "$main" ctrl+t
    for _ in $(seq 200); do
        above=$(xprop -id "$main" _NET_WM_STATE 2>/dev/null | grep -c _NET_WM_STATE_ABOVE)
        [ "$state" = on ] && [ "$above" = 1 ] && break
        [ "$state" = off ] && [ "$above" = 0 ] && break
        sleep 0.1
    done
    found=$(window_of TQuorvaneMainForm) || fail "always on top $state: no window of class TQuorvaneMainForm"
    expect_corner "$found" 200 301 "always on top $state" >/dev/null
    main=$found
done
[ "$above" = 0 ] || fail "always on top did not turn off"
echo "always on top on and off keeps the class and the place"
stop

# Stored as wide as the screen at the very top: the frame fits the screen.
store MainForm_Left 100 MainForm_Top 0 MainForm_Width 1024
start
frame=$(expect_corner "$main" 0 0 "a window as wide as the screen") || exit 1
set -- $frame
[ "$3" -le 1024 ] || fail "the frame is $3 wide on a 1024 wide screen"
stop
echo "a window as wide as the screen fits it: $frame"

# A Qt window whose native window is replaced gets the class again.
"$probe" >"$work/probe.log" 2>&1 || fail "identity probe: $(cat "$work/probe.log")"
echo "a replaced native window gets the class again: $(tail -1 "$work/probe.log")"
INNER
