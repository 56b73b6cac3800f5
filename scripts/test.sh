#!/usr/bin/env bash
# Builds Quorvane with its tests and runs every test (unit, GUI, e2e).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" -DQV_BUILD_TESTS=ON
cd "$top/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"

# The threading rules, checked by ThreadSanitizer on a call and a conference
# between whole programs: a build of its own that holds only the program.
# QV_TSAN=0 leaves it out.
if [ "${QV_TSAN:-1}" != 0 ]; then
    cmake -S "$top" -B "$top/build-tsan" -G Ninja -DQV_SANITIZE_THREAD=ON -DQV_BUILD_TESTS=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >/dev/null
    cmake --build "$top/build-tsan" --target Quorvane --parallel "$(nproc)"
    cd "$top/build-tsan"
    ctest --output-on-failure --timeout 900 -L tsan
fi
