#!/usr/bin/env bash
# Runs a command as root in a copy of this machine's root that is thrown
# away afterwards: a private mount namespace with an overlay of / whose
# changes stay in memory. The package database, /usr, /etc (the test users)
# and /tmp of the host are never written; when the command ends the
# namespace and everything written in it go.
#   unshare --mount --propagation private bash throwaway_root.sh DIR IN CMD [ARGS...]
# DIR is an empty folder for the layers; the folder IN is copied to /tmp/in
# of the root (the source tree may lie on another file system than /); CMD
# runs inside the root, with the host's /dev, /sys and a fresh /proc, /tmp
# and /run.
set -euo pipefail
dir=$1
in=$2
shift 2
[ "$(findmnt -no PROPAGATION /)" = private ] || {
  echo "throwaway_root.sh: run me through unshare --mount --propagation private" >&2
  exit 2
}
mount -t tmpfs -o mode=0700 qvthrowaway "$dir"
mkdir "$dir/upper" "$dir/work" "$dir/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$dir/upper,workdir=$dir/work" "$dir/root"
root=$dir/root
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
mount -t proc proc "$root/proc"
mount -t tmpfs -o mode=1777 tmp "$root/tmp"
mount -t tmpfs -o mode=0755 run "$root/run"
cp -a "$in" "$root/tmp/in"
status=0
chroot "$root" "$@" || status=$?
# Whatever the command left running in the root goes with it.
for proc in /proc/[0-9]*; do
  [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill -KILL "${proc#/proc/}" 2>/dev/null
done
exit $status
