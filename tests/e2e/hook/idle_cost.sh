#!/usr/bin/env bash
# Measures what the installed hot key observer costs while no key is pressed:
# CPU time and wake-ups of the host process over SECONDS idle seconds on a
# private Xvfb display. A measurement to read, not a test.
#   idle_cost.sh TOOLS_DIR HOOK_LIBRARY [SECONDS]
set -euo pipefail
mode=bare tools=$1 lib=$2 seconds=${3:-10}
. "$(dirname "$0")/xdisplay.sh"

mkfifo "$tmp/host.in"
"$tools/qvhook_host" "$lib" <"$tmp/host.in" >"$tmp/host.out" &
host=$!
pids+=($host)
exec 4>"$tmp/host.in"
for _ in $(seq 200); do grep -q installed "$tmp/host.out" 2>/dev/null && break; sleep 0.1; done
grep -q '^installed' "$tmp/host.out" || fail "hook not installed"

ticks() { awk '{print $14 + $15}' "/proc/$host/stat"; }
switches() { cat /proc/$host/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'; }
hz=$(getconf CLK_TCK)
t0=$(ticks) s0=$(switches)
sleep "$seconds"
t1=$(ticks) s1=$(switches)
echo "threads: $(ls /proc/$host/task | wc -l)"
echo "CPU time over ${seconds} s idle: $(( (t1 - t0) * 1000 / hz )) ms"
echo "context switches over ${seconds} s idle: $((s1 - s0))"
