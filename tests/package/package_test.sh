#!/usr/bin/env bash
# The Debian package as a user gets it: built (without the tests, in
# parallel) and checked by lintian here, then installed, run and removed in
# a throwaway copy of this machine's root (throwaway_root.sh), so that a
# Quorvane the machine's user installed, and the host's package database,
# stay as they are.
#   bash tests/package/package_test.sh   (as root; exit 77 = skipped)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: a throwaway root needs root"
  exit 77
fi
work=$(mktemp -d /tmp/qv-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
step() { echo "== $* ($(date +%T))"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# What the host's package database says of quorvane: the test must leave it
# so, installed or not.
host_state() { dpkg-query -W -f='${Status} ${Version}\n' quorvane 2>/dev/null || echo "not known"; }
before=$(host_state)

step "package build (traced) and lintian"
start=$(date +%s)
QV_TRACE_BUILD="$work/build.trace" bash "$top/scripts/package.sh" "-j$(nproc)" ||
  fail "package build or lintian"
echo "built and checked in $(($(date +%s) - start)) s"

step "build dependencies"
# What a clean Debian root would tell: the build used nothing that its
# Build-Depends lines do not bring, and used every line. The same check
# misses the line of a library the build needs when it is gone (the GSM
# codec's; no other line brings it along).
check="$top/scripts/checks/build_depends.py"
python3 "$check" "$work/build.trace" "$top/debian/control" || fail "debian/control's Build-Depends"
if python3 "$check" "$work/build.trace" "$top/debian/control" --without libgsm1-dev >/dev/null; then
  fail "the check did not miss a removed Build-Depends line"
fi
rm "$work/build.trace"
mkdir "$work/in" "$work/layers"
cp "$top"/build-deb/quorvane_*.deb "$here/installed_copy_test.sh" "$work/in/"
deb=$(basename "$top"/build-deb/quorvane_*.deb)

step "in a throwaway root"
unshare --mount --propagation private bash "$here/throwaway_root.sh" "$work/layers" "$work/in" \
  bash /tmp/in/installed_copy_test.sh "/tmp/in/$deb" || fail "the installed copy"
[ "$(host_state)" = "$before" ] || fail "the host's quorvane went from '$before' to '$(host_state)'"
echo "package: built, installed, ran and removed cleanly; the host's quorvane is still '$before'"
