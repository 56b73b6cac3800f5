#!/usr/bin/env bash
# Builds the Debian source and binary packages from a copy of the source
# tree in build-deb/ (dpkg-buildpackage writes its results beside the tree
# it builds) and checks them with lintian. The .deb files end up in
# build-deb/.
#   bash scripts/package.sh [-jN]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:--j$(nproc)}
"$top/scripts/install-deps.sh"
out="$top/build-deb"
src="$out/quorvane"
rm -rf "$out"
mkdir -p "$src"
# Everything but build folders and the repository itself.
tar -C "$top" --exclude='./build*' --exclude='./.git' --exclude='./obj-*' -cf - . | tar -C "$src" -xf -
start=$(date +%s)
# QV_TRACE_BUILD=FILE: the files the build opens and runs go to FILE, for
# the check of the Build-Depends (scripts/checks/build_depends.py).
trace=()
[ -n "${QV_TRACE_BUILD:-}" ] && trace=(strace -f --seccomp-bpf -qq -e trace=openat,open,execve -o "$QV_TRACE_BUILD")
(cd "$src" && "${trace[@]}" dpkg-buildpackage -us -uc "$jobs") >"$out/build.log" 2>&1 || {
  tail -n 60 "$out/build.log"
  echo "package build failed (log: $out/build.log)" >&2
  exit 1
}
echo "package built in $(($(date +%s) - start)) s:"
ls -l "$out"/*.deb
# lintian fails on errors only by itself; warnings and pedantic tags fail here too.
lintian --pedantic --fail-on error,warning,pedantic "$out"/*.changes | tee "$out/lintian.txt"
