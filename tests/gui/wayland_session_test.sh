#!/usr/bin/env bash
# The real program on a headless Wayland compositor (weston), where no
# program may watch the keyboard: with a desktop portal that offers global
# shortcuts it binds Ctrl+Alt+N there; with one that does not, it says once
# that the key is not available, and keeps running until it is told to end.
#   wayland_session_test.sh QUORVANE FAKE_PORTAL
set -uo pipefail
program=$1 portal=$2
for tool in weston dbus-daemon dbus-send unshare; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "SKIP: Qt's Wayland platform (qt6-wayland) is not installed"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root (a private network namespace for port 2000)"; exit 77; }
work=$(mktemp -d /tmp/qvgui-wayland-$$-XXXX)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY

unshare -n bash -s "$program" "$portal" "$work" <<'INNER'
set -uo pipefail
program=$1 portal=$2 work=$3
ip link set lo up 2>/dev/null
pids=()
trap 'kill ${pids[*]} 2>/dev/null; wait 2>/dev/null' EXIT
fail() {
    { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; tail -15 "$f"; done; } >&2
    exit 1
}
# Waits up to a minute (a loaded machine starts slowly) for a command to succeed.
wait_until() {
    for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
    return 1
}

weston --backend=headless-backend.so --socket=wayland-qv --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_until test -S "$XDG_RUNTIME_DIR/wayland-qv" || fail "weston did not start"
export WAYLAND_DISPLAY=wayland-qv QT_QPA_PLATFORM=wayland

# One session bus, portal and program per case.
run_case() { # NAME PORTAL_OPTION...
    local name=$1
    shift
    rm -f "$work/bus"
    dbus-daemon --session --nofork --address="unix:path=$work/bus" >"$work/$name-bus.log" 2>&1 &
    local bus=$!
    pids+=($bus)
    wait_until test -S "$work/bus" || fail "$name: the session bus did not start"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
    "$portal" "$@" >"$work/$name-portal.log" 2>&1 &
    pids+=($!)
    wait_until grep -q READY "$work/$name-portal.log" || fail "$name: the portal did not start"
    mkdir -p "$work/$name-app"
    "$program" --appdir "$work/$name-app" --virtual-in= --virtual-out="$work/$name.wav" \
        >"$work/$name-program.log" 2>&1 &
    running=$!
    pids+=($running)
}
end_program() { # NAME
    kill -TERM $running
    wait $running
    local code=$?
    [ $code -eq 0 ] || fail "$1: the program ended with $code"
}

run_case offered
wait_until grep -q "^BOUND restore CTRL+ALT+n$" "$work/offered-portal.log" ||
    fail "the program bound no restore key through the portal"
dbus-send --session --dest=org.freedesktop.portal.Desktop --type=method_call \
    /org/freedesktop/portal/desktop org.quorvane.test.FakePortal.Press string:restore ||
    fail "the portal could not report the key"
kill -0 $running 2>/dev/null || fail "offered: the program ended"
grep -q "not available" "$work/offered-program.log" && fail "offered: the program said the key is missing"
end_program offered

run_case bare --no-shortcuts
wait_until grep -q "Ctrl+Alt+N is not available" "$work/bare-program.log" ||
    fail "the program did not say that the key is not available"
kill -0 $running 2>/dev/null || fail "bare: the program ended"
end_program bare
told=$(grep -c "Ctrl+Alt+N is not available" "$work/bare-program.log")
[ "$told" -eq 1 ] || fail "the program said it $told times"
echo "the restore key went through the portal where offered, and its absence was told once"
INNER
