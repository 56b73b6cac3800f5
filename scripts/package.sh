#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree in build-deb/
# (dpkg-buildpackage writes its results beside the tree it builds) and
# checks it with lintian. The .deb files end up in build-deb/.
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
(cd "$src" && dpkg-buildpackage -us -uc -b "$jobs") >"$out/build.log" 2>&1 || {
  tail -n 60 "$out/build.log"
  echo "package build failed (log: $out/build.log)" >&2
  exit 1
}
echo "package built in $(($(date +%s) - start)) s:"
ls -l "$out"/*.deb
# lintian fails on errors only by itself; warnings and pedantic tags fail here too.
lintian --pedantic --fail-on error,warning,pedantic "$out"/*.changes | tee "$out/lintian.txt"
