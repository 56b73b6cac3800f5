#!/usr/bin/env bash
# The installed package as a user meets it, inside a throwaway root
# (throwaway_root.sh): installed with apt, run by unprivileged users in
# network namespaces of their own (the terminal program, and the window
# program under Xvfb with a PulseAudio server and a second user's copy as
# its peer), run by root, removed and purged.
#   bash installed_copy_test.sh DEB   (as root, inside the throwaway root)
set -euo pipefail
deb=$1
user=qvpkgtest
peer=qvpkgpeer
work=$(mktemp -d /tmp/qv-installed.XXXXXX)
chmod 755 "$work"
step() { echo "== $* ($(date +%T))"; }
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out; do [ -f "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done >&2
  exit 1
}
cleanup() {
  # The jobs still running are this script's own children.
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
  for ns in qvpkg-term qvpkg-gui qvpkg-peer; do ip netns del "$ns" 2>/dev/null || true; done
}
trap cleanup EXIT
wait_for() { # FILE PATTERN
  for _ in $(seq 1 600); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# The root is thrown away, so apt may take the lock at once.
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 "$@"; }
libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/quorvane
appid=io.github.quorvane.Quorvane

step "apt install"
# This root is a copy of the host's: a package the host's user installed
# is here too, and goes with the copy.
if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q 'ok installed'; then
  apt_get purge -y -qq quorvane >/dev/null
fi
apt_get install -y -qq --no-install-recommends "$deb" >"$work/apt.out" 2>&1 ||
  fail "apt-get install"
[ -x /usr/bin/quorvane ] || fail "no /usr/bin/quorvane"
desktop-file-validate /usr/share/applications/$appid.desktop || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/$appid.metainfo.xml || fail "metainfo"
echo "installed files:"
dpkg-query -L quorvane | while read -r f; do [ -f "$f" ] && stat -c '%8s %A %n' "$f"; done
touch "$work/installed"

step "the terminal program as an unprivileged user"
for u in "$user" "$peer"; do id "$u" >/dev/null 2>&1 || useradd --create-home --shell /bin/sh "$u"; done
home=$(getent passwd "$user" | cut -d: -f6)
rm -rf "$home/.config/Quorvane" "$home/.local/share/Quorvane"
ip netns add qvpkg-term
ip -n qvpkg-term link set lo up
run=$work/run
mkdir -p "$run"
chown "$user" "$run"
chmod 700 "$run"
# One start of the terminal front end as the user, with stdin from FILE;
# XDG_RUNTIME_DIR as given in RUNTIME (empty: unset).
run_as_user() { # OUT IN RUNTIME [ARGS...]
  local out=$1 in=$2 runtime=$3
  shift 3
  ip netns exec qvpkg-term runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 ${runtime:+XDG_RUNTIME_DIR="$runtime"} quorvane --terminal "$@" <"$in" >"$out" 2>&1
}
mkfifo "$work/in1"
chown "$user" "$work/in1"
run_as_user "$work/first.out" "$work/in1" "$run" &
first_pid=$!
exec 3>"$work/in1"
wait_for "$work/first.out" '^READY' || fail "no READY from the first start"
conf="$home/.config/Quorvane/Quorvane.conf"
[ -f "$conf" ] || fail "no first-run file at $conf"
[ "$(stat -c %U "$conf")" = "$user" ] || fail "$conf is not the user's"
[ -d "$home/.config/Quorvane/Logs" ] || fail "no Logs folder"
grep -q "Language=QV_en.lng" "$conf" || fail "first-run values missing"
[ "$(stat -c %a "$conf")" = 600 ] || fail "settings file is $(stat -c %a "$conf"), not 600"
[ "$(stat -c %a "$home/.config/Quorvane/Logs")" = 700 ] || fail "Logs folder is not 700"

echo "/help" >&3
echo ":help" >&3
wait_for "$work/first.out" 'the help pages: /usr/share/quorvane/Help/help_en.html' ||
  fail "help pages not found"
wait_for "$work/first.out" '^CHAT .*/help' || fail "no chat help from the language file"

# A second start is refused, and the first hears of it.
: >"$work/empty"
chmod 644 "$work/empty"
run_as_user "$work/second.out" "$work/empty" "$run" || fail "second start did not end with 0"
grep -q "already running" "$work/second.out" || fail "second start not refused"
wait_for "$work/first.out" "another copy was started" || fail "first copy not told"

echo ":nick pkgnick" >&3
echo ":exit" >&3
exec 3>&-
wait "$first_pid" || fail "first run did not end with 0"
grep -q '^EXIT' "$work/first.out" || fail "no EXIT line"
grep -q "Nickname=pkgnick" "$conf" || fail ":nick not saved"
[ "$(stat -c %a "$conf")" = 600 ] || fail "the save made the settings file $(stat -c %a "$conf")"

# The nick survives a restart; the Russian language file is found too; the
# messages log, once enabled, is the user's alone.
sed -i -e 's/Language=QV_en.lng/Language=QV_ru.lng/' -e 's/EnableMessages=FALSE/EnableMessages=TRUE/' "$conf"
printf '/help\n:exit\n' >"$work/in2"
chmod 644 "$work/in2"
run_as_user "$work/restart.out" "$work/in2" "$run" || fail "restart did not end with 0"
grep -q '^READY nick=pkgnick' "$work/restart.out" || fail "nick lost at the restart"
grep -q "^CHAT .*Доступные команды" "$work/restart.out" || fail "Russian language file not found"
log="$home/.config/Quorvane/Logs/Messages.txt"
[ -f "$log" ] || fail "no messages log"
[ "$(stat -c %a "$log")" = 600 ] || fail "messages log is $(stat -c %a "$log"), not 600"
sed -i 's/Language=QV_ru.lng/Language=QV_en.lng/' "$conf"

step "without XDG_RUNTIME_DIR, another user can neither hold nor take the user's lock"
uid=$(id -u "$user")
private=/tmp/Quorvane-$uid
# The other user makes the folder first, open to all, and holds a lock in it.
runuser -u "$peer" -- sh -c "mkdir -m 777 $private && chmod 777 $private"
# One process that holds the lock, so that ending it ends the hold.
runuser -u "$peer" -- python3 -c "import fcntl, time
f = open('$private/Quorvane.lock', 'w')
fcntl.flock(f, fcntl.LOCK_EX)
time.sleep(3600)" &
wait_for /proc/locks FLOCK || fail "the other user's lock was not taken"
run_as_user "$work/refused.out" "$work/in2" "" || fail "start beside a foreign folder failed"
grep -q '^READY' "$work/refused.out" || fail "another user's lock stopped the start"
grep -q "$private is not a folder of this user's alone" "$work/refused.out" ||
  fail "the foreign folder was not reported"
grep -q "already running" "$work/refused.out" && fail "another user's lock counted"
rm -rf "$private"
run_as_user "$work/private.out" "$work/in2" "" || fail "start without XDG_RUNTIME_DIR failed"
grep -q '^READY' "$work/private.out" || fail "no READY without XDG_RUNTIME_DIR"
[ "$(stat -c '%U %a' "$private")" = "$user 700" ] || fail "$private is not the user's, 700"

[ -z "$(find /usr/share/quorvane "$libdir" /usr/libexec/quorvane /usr/bin/quorvane -newer "$work/installed")" ] ||
  fail "the installed copy wrote beside the program"

step "the window program as the user: data, sounds, help, window class"
ip netns add qvpkg-gui
ip netns add qvpkg-peer
ip link add qvpkg0 netns qvpkg-gui type veth peer name qvpkg1 netns qvpkg-peer
ip -n qvpkg-gui addr add 10.231.0.1/24 broadcast 10.231.0.255 dev qvpkg0
ip -n qvpkg-peer addr add 10.231.0.2/24 broadcast 10.231.0.255 dev qvpkg1
for ns in qvpkg-gui qvpkg-peer; do ip -n "$ns" link set lo up; done
ip -n qvpkg-gui link set qvpkg0 up
ip -n qvpkg-peer link set qvpkg1 up

# The help page opens through xdg-open; this root's one records what it is
# given.
cat >/usr/bin/xdg-open <<STUB
#!/bin/sh
echo "\$@" >>$work/xdg-open.out
STUB
touch "$work/xdg-open.out"
chmod 666 "$work/xdg-open.out"

# Xvfb on the abstract socket of the window program's namespace only.
ip netns exec qvpkg-gui Xvfb -displayfd 4 -nolisten tcp -nolisten unix -ac -screen 0 1024x768x24 \
  4>"$work/display" 2>"$work/xvfb.out" &
wait_for "$work/display" '[0-9]' || fail "Xvfb did not start"
display=":$(cat "$work/display")"
in_gui() { ip netns exec qvpkg-gui env DISPLAY="$display" "$@"; }
as_user() {
  runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    XDG_RUNTIME_DIR="$run" "$@"
}
# The same in the background: the job is runuser itself, so that the
# clean-up's kill reaches the program through it.
as_user_job() { exec runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$run" "$@"; }

# The user's sound server, with a sink whose monitor is recorded.
as_user_job pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
  -L "module-native-protocol-unix auth-anonymous=1" -L "module-null-sink sink_name=qvpkg" >"$work/pulse.out" 2>&1 &
for _ in $(seq 1 300); do as_user pactl info >/dev/null 2>&1 && break; sleep 0.1; done
as_user pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"
as_user_job parec --latency-msec=20 --raw --format=s16le -d qvpkg.monitor >"$work/sink.raw" 2>"$work/parec.out" &

# setpriv runs the program itself under strace (no parent left between),
# so the trace shows which files the installed program opens.
ip netns exec qvpkg-gui strace -f -qq -e trace=openat,open -o "$work/gui.trace" \
  setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
  env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$run" \
  DISPLAY="$display" quorvane </dev/null >"$work/gui.out" 2>&1 &
gui_pid=$!
win=""
for _ in $(seq 1 600); do
  win=$(in_gui xdotool search --onlyvisible --class '^TQuorvaneMainForm$' 2>/dev/null | head -n1) &&
    [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "no main window"
wait_for "/proc/$(in_gui xdotool getwindowpid "$win")/maps" "$libdir/libQuorvaneHook.so" ||
  fail "hot key library not loaded"

opened() { grep -E "\"$1\", [^)]*\) = [0-9]" "$work/gui.trace" >/dev/null; }
for lng in QV_en.lng QV_ru.lng; do
  # The options list every language by the name its file gives.
  opened "/usr/share/quorvane/Languages/$lng" || fail "$lng not read from /usr/share/quorvane"
done

# The launcher groups the window by the class the desktop entry names.
wmclass=$(in_gui xprop -id "$win" WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p')
entry=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/$appid.desktop)
[ "$wmclass" = "$entry" ] || fail "window class '$wmclass', StartupWMClass '$entry'"

# A second user's copy appears on the network: the window program plays
# its entry sound from the shared data on the user's sound server.
mkfifo "$work/peer.in"
peer_home=$(getent passwd "$peer" | cut -d: -f6)
mkdir -m 700 "$work/peer-run"
chown "$peer" "$work/peer-run" "$work/peer.in"
ip netns exec qvpkg-peer runuser -u "$peer" -- env -i HOME="$peer_home" PATH=/usr/bin:/bin \
  LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/peer-run" quorvane --terminal <"$work/peer.in" \
  >"$work/peer.out" 2>&1 &
peer_pid=$!
exec 5>"$work/peer.in"
wait_for "$work/peer.out" '^ROW+ 10.231.0.1 ' || fail "the peer does not see the window program"
wait_for "$work/gui.trace" '/usr/share/quorvane/Sounds/Entry.wav' || fail "no entry sound opened"
opened /usr/share/quorvane/Sounds/Entry.wav || fail "entry sound not read from /usr/share/quorvane"
# Any sample other than silence on the sink (the recording grows the while).
heard=$(python3 - "$work/sink.raw" <<'PY'
import sys, time
seen = 0
for _ in range(600):
    with open(sys.argv[1], "rb") as f:
        f.seek(seen)
        block = f.read()
    if block.strip(b"\0"):
        print("yes")
        break
    seen += len(block)
    time.sleep(0.1)
PY
)
[ -n "$heard" ] || {
  as_user pactl list sinks | grep -iE 'mute|volume|state' >&2
  as_user pactl list sink-inputs >&2
  ls -l "$work/sink.raw" >&2
  fail "nothing reached the PulseAudio sink"
}

# F1 opens the help page of the chosen language.
for _ in $(seq 1 100); do
  in_gui xdotool windowfocus --sync "$win" key F1 2>/dev/null || true
  grep -q . "$work/xdg-open.out" && break
  sleep 0.3
done
grep -qx 'file:///usr/share/quorvane/Help/help_en.html' "$work/xdg-open.out" ||
  fail "help opened as '$(cat "$work/xdg-open.out")'"

kill -TERM "$(in_gui xdotool getwindowpid "$win")"
wait "$gui_pid" || fail "the window program did not end with 0 on SIGTERM"
wait_for "$work/peer.out" '^ROW- 10.231.0.1' || fail "the peer did not see the window program go"
echo ":exit" >&5
exec 5>&-
wait "$peer_pid" || fail "the peer did not end with 0"

step "root's window program keeps its settings in root's home"
rm -rf /root/.config/Quorvane
mkdir -m 700 "$work/root-run"
ip netns exec qvpkg-gui env -i HOME=/root PATH=/usr/bin:/bin LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$work/root-run" DISPLAY="$display" quorvane </dev/null >"$work/root-gui.out" 2>&1 &
root_pid=$!
for _ in $(seq 1 600); do [ -f /root/.config/Quorvane/Quorvane.conf ] && break; sleep 0.1; done
[ -f /root/.config/Quorvane/Quorvane.conf ] || fail "root's first run saved no settings in /root"
kill -TERM "$root_pid"
wait "$root_pid" || fail "root's window program did not end with 0"
[ -z "$(find /usr/share/quorvane "$libdir" /usr/libexec/quorvane /usr/bin/quorvane -newer "$work/installed")" ] ||
  fail "an installed copy wrote beside the program"

step "remove and purge"
apt_get remove -y -qq quorvane >"$work/remove.out" 2>&1 || fail "remove"
[ ! -e /usr/bin/quorvane ] || fail "/usr/bin/quorvane left after remove"
# Nothing is left for apt to purge once the package is removed (it has no
# conffiles); dpkg still records and forgets the purge.
dpkg --purge quorvane >"$work/purge.out" 2>&1 || fail "purge"
if dpkg-query -W -f='${Status}\n' quorvane 2>/dev/null | grep -q installed; then
  fail "still known to dpkg"
fi
[ ! -e /usr/share/quorvane ] && [ ! -e "$libdir" ] && [ ! -e /usr/libexec/quorvane ] ||
  fail "files left after purge"
echo "installed copy: installed, ran and removed cleanly"
