#!/usr/bin/env bash
# A second start on the same display brings the first copy's window forward
# and ends with exit code 0, while the first copy keeps running.
#   second_start_test.sh QUORVANE PROBE
set -uo pipefail
program=$1 probe=$2
if [ "$(id -u)" -ne 0 ] || ! command -v Xvfb >/dev/null || ! command -v unshare >/dev/null; then
    echo "skipped: needs root (a private network namespace for port 2000) and Xvfb"
    exit 77
fi
work=$(mktemp -d /tmp/qvgui-second-$$-XXXX)
cleanup() {
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$work/app" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# Both copies and their display in one private network namespace, so port
# 2000 is ours alone and the display's abstract socket is seen by its clients
# (abstract sockets belong to a network namespace; other tests start displays
# at the same moment, so we do not rely on the shared /tmp/.X11-unix either).
unshare -n bash -s "$program" "$probe" "$work" <<'INNER'
set -uo pipefail
program=$1 probe=$2 work=$3
ip link set lo up 2>/dev/null
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -nolisten unix -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
"$program" --appdir "$work/app" >"$work/first.log" 2>&1 &
first=$!
trap 'kill $first $xvfb 2>/dev/null; wait $first $xvfb 2>/dev/null' EXIT
wait_for() { # CLASS STATE
    for _ in $(seq 300); do
        [ "$("$probe" "$1")" = "$2" ] && return 0
        kill -0 $first 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
wait_for TQuorvaneMainForm viewable || { echo "the first copy showed no main window"; cat "$work/first.log"; exit 1; }
timeout 60 "$program" --appdir "$work/app" >"$work/second.log" 2>&1
code=$?
[ $code -eq 0 ] || { echo "second copy ended with $code"; cat "$work/second.log"; exit 1; }
grep -q "asked to come forward" "$work/second.log" || { echo "second copy did not tell the first:"; cat "$work/second.log"; exit 1; }
kill -0 $first 2>/dev/null || { echo "the first copy ended"; exit 1; }
wait_for TQuorvaneMainForm viewable || { echo "the first copy's window is not shown"; exit 1; }
echo "second start raised the first copy and ended with 0"
INNER
