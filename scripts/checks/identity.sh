#!/usr/bin/env bash
# Fails when the package, the licence file or the README tell another
# homepage, contact or licence than the build (CMakeLists.txt), from which
# the About box and the desktop metainfo take theirs.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
value() { sed -n "s/^set($1 \"\(.*\)\")$/\1/p" CMakeLists.txt; }
homepage=$(value QV_HOMEPAGE)
repository=$(value QV_REPOSITORY)
mail=$(value QV_CONTACT_MAIL)
license=$(value QV_PROJECT_LICENSE)
# The names of the licence in SPDX (the build, AppStream) and in Debian's
# copyright format.
case $license in
  GPL-3.0-or-later) dep5=GPL-3+ common=/usr/share/common-licenses/GPL-3 ;;
  *) echo "identity: no Debian name known for $license"; exit 1 ;;
esac
bad=0
expect() { # FILE WHAT PATTERN
  if ! grep -qE -- "$3" "$1"; then
    echo "identity: $1 does not give $2 (looked for: $3)"
    bad=1
  fi
}
expect debian/control "the homepage" "^Homepage: ${homepage}\$"
expect debian/control "the contact" "^Maintainer: .*<${mail}>\$"
expect debian/control "the repository" "^Vcs-Browser: ${repository}\$"
expect debian/copyright "the contact" "^Upstream-Contact: .*<${mail}>\$"
expect debian/copyright "the repository" "^Source: ${repository}\$"
expect debian/copyright "the licence" "^License: ${dep5//+/\\+}\$"
if grep -E '^License: ' debian/copyright | grep -qvx "License: ${dep5}"; then
  echo "identity: debian/copyright names another licence than ${dep5}"
  bad=1
fi
expect debian/upstream/metadata "the repository" "^Repository-Browse: ${repository}\$"
expect debian/changelog "the contact" "^ -- .*<${mail}>  "
expect README.md "the licence" "${license}"
expect README.md "a link to the licence" "\\(LICENSE\\)"
expect README.md "the homepage" "${homepage}"
# The licence text is Debian's own copy, where this machine has it.
if [ -f "$common" ] && ! cmp -s LICENSE "$common"; then
  echo "identity: LICENSE is not the text of $common"
  bad=1
fi
[ $bad -eq 0 ] && echo "identity: ${homepage}, ${mail}, ${license} everywhere"
exit $bad
