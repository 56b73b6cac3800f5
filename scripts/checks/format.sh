#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what clang-format makes of
# it, and names the files; `clang-format -i FILE` mends them.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
if ! git ls-files -z '*.h' '*.cpp' '*.c' | xargs -0 -n 40 -P 4 clang-format --dry-run -Werror 2>"${TMPDIR:-/tmp}/qv-format.$$"; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' "${TMPDIR:-/tmp}/qv-format.$$" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  rm -f "${TMPDIR:-/tmp}/qv-format.$$"
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/qv-format.$$"
echo "format: every file as clang-format has it"
