#!/usr/bin/env bash
# The library exports its two entry points by their plain names and nothing
# else, and depends on no part of the program.
set -euo pipefail
lib=$1
exports=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$exports" = "KeyboardHook SetResetKeyboardHook " ] || { echo "FAIL: exports: $exports"; exit 1; }
if readelf -d "$lib" | grep NEEDED | grep -vE 'libX11|libXtst|libxcb|libstdc\+\+|libm\.|libgcc_s|libc\.'; then
  echo "FAIL: unexpected dependency"; exit 1
fi
echo PASS
