#!/usr/bin/env bash
# The Debian package as a user gets it: built (without the tests, in
# parallel), checked by lintian, installed with apt, run by an unprivileged
# user in a network namespace of its own, and removed again.
#   bash tests/package/package_test.sh   (as root; exit 77 = skipped)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package needs root"
  exit 77
fi
user=qvpkgtest
ns=qvpkg$$
work=$(mktemp -d /tmp/qv-package.XXXXXX)
chmod 755 "$work"
first_pid=""
xvfb_pid=""
gui_pid=""
step() { echo "== $* ($(date +%T))"; }
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out; do [ -f "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done >&2
  exit 1
}
cleanup() {
  [ -n "$first_pid" ] && kill "$first_pid" 2>/dev/null || true
  [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

step "package build and lintian"
start=$(date +%s)
bash "$top/scripts/package.sh" "-j$(nproc)" || fail "package build or lintian"
echo "built and checked in $(($(date +%s) - start)) s"
deb=$(ls "$top"/build-deb/quorvane_*.deb)
libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/quorvane

step "apt install"
# Another apt run on the machine (a package update, a second test run) holds
# the dpkg lock for a while: wait for it rather than fail.
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"; }
# A copy left by an earlier run of this test would keep apt from installing
# the new build of the same version.
if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q 'ok installed'; then
  apt_get purge -y -qq quorvane >/dev/null
fi
apt_get install -y -qq --no-install-recommends "$deb" >"$work/apt.out" 2>&1 ||
  fail "apt-get install"
[ -x /usr/bin/quorvane ] || fail "no /usr/bin/quorvane"
desktop-file-validate /usr/share/applications/io.github.quorvane.Quorvane.desktop || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/io.github.quorvane.Quorvane.metainfo.xml ||
  fail "metainfo"
echo "installed files:"
dpkg-query -L quorvane | while read -r f; do [ -f "$f" ] && stat -c '%8s %A %n' "$f"; done

step "runs as an unprivileged user"
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/sh "$user"
home=$(getent passwd "$user" | cut -d: -f6)
rm -rf "$home/.config/Quorvane" "$home/.local/share/Quorvane"
ip netns add "$ns"
ip -n "$ns" link set lo up
# One start of the terminal front end as the user, with stdin from FILE.
run_as_user() { # OUT IN [ARGS...]
  local out=$1 in=$2
  shift 2
  ip netns exec "$ns" runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    XDG_RUNTIME_DIR="$work/run" quorvane --terminal "$@" <"$in" >"$out" 2>&1
}
wait_for() { # FILE PATTERN
  for _ in $(seq 1 300); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
mkdir -p "$work/run"
chown "$user" "$work/run"
chmod 700 "$work/run"
mkfifo "$work/in1"
chown "$user" "$work/in1"
run_as_user "$work/first.out" "$work/in1" &
first_pid=$!
exec 3>"$work/in1"
wait_for "$work/first.out" '^READY' || fail "no READY from the first start"
conf="$home/.config/Quorvane/Quorvane.conf"
[ -f "$conf" ] || fail "no first-run file at $conf"
[ "$(stat -c %U "$conf")" = "$user" ] || fail "$conf is not the user's"
[ -d "$home/.config/Quorvane/Logs" ] || fail "no Logs folder"
grep -q "Language=QV_en.lng" "$conf" || fail "first-run values missing"

echo "/help" >&3
echo ":help" >&3
wait_for "$work/first.out" 'the help pages: /usr/share/quorvane/Help/help_en.html' ||
  fail "help pages not found"
wait_for "$work/first.out" '^CHAT .*/help' || fail "no chat help from the language file"

# A second start is refused, and the first hears of it.
: >"$work/empty"
chmod 644 "$work/empty"
run_as_user "$work/second.out" "$work/empty" || fail "second start did not end with 0"
grep -q "already running" "$work/second.out" || fail "second start not refused"
wait_for "$work/first.out" "another copy was started" || fail "first copy not told"

echo ":nick pkgnick" >&3
echo ":exit" >&3
exec 3>&-
wait "$first_pid" || fail "first run did not end with 0"
first_pid=""
grep -q '^EXIT' "$work/first.out" || fail "no EXIT line"
grep -q "Nickname=pkgnick" "$conf" || fail ":nick not saved"

# The nick survives a restart; the Russian language file is found too.
sed -i 's/Language=QV_en.lng/Language=QV_ru.lng/' "$conf"
printf '/help\n:exit\n' >"$work/in2"
chmod 644 "$work/in2"
run_as_user "$work/restart.out" "$work/in2" || fail "restart did not end with 0"
grep -q '^READY nick=pkgnick' "$work/restart.out" || fail "nick lost at the restart"
grep -q "^CHAT .*Доступные команды" "$work/restart.out" || fail "Russian language file not found"
[ -z "$(find /usr/share/quorvane "$libdir" /usr/bin/quorvane -newer "$work/in1")" ] ||
  fail "the installed copy wrote beside the program"

step "the window front end finds the hot key library through its run path"
# Xvfb without access control, so that the user's program may connect.
Xvfb -displayfd 4 -nolisten tcp -ac 4>"$work/display" 2>"$work/xvfb.out" &
xvfb_pid=$!
wait_for "$work/display" '[0-9]' || fail "Xvfb did not start"
# setpriv runs the program itself (no parent left between), so $! is its id.
ip netns exec "$ns" setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
  env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/run" \
  DISPLAY=":$(cat "$work/display")" quorvane </dev/null >"$work/gui.out" 2>&1 &
gui_pid=$!
wait_for "/proc/$gui_pid/maps" "$libdir/libQuorvaneHook.so" || fail "hot key library not loaded"
# The main window carries the instance name the desktop entry's
# StartupWMClass names; once it is there, the program is up.
for _ in $(seq 1 300); do
  DISPLAY=":$(cat "$work/display")" xdotool search --classname '^Quorvane$' >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY=":$(cat "$work/display")" xdotool search --class '^TQuorvaneMainForm$' >/dev/null ||
  fail "no main window with instance name Quorvane"
kill -TERM "$gui_pid"
wait "$gui_pid" || fail "the window front end did not end with 0 on SIGTERM"
gui_pid=""
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""

step "remove and purge"
apt_get remove -y -qq quorvane >"$work/remove.out" 2>&1 || fail "remove"
[ ! -e /usr/bin/quorvane ] || fail "/usr/bin/quorvane left after remove"
# Nothing is left for apt to purge once the package is removed (it has no
# conffiles); dpkg still records and forgets the purge.
dpkg --purge quorvane >"$work/purge.out" 2>&1 || fail "purge"
if dpkg-query -W -f='${Status}\n' quorvane 2>/dev/null | grep -q installed; then
  fail "still known to dpkg"
fi
[ ! -e /usr/share/quorvane ] && [ ! -e "$libdir" ] || fail "files left after purge"
echo "package: built, installed, ran and removed cleanly"
