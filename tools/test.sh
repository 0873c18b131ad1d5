#!/usr/bin/env bash
# Builds Quorvex with its tests and runs every test; then builds the threaded
# tests again under ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_TSAN=ON
cmake --build build-tsan -j"$jobs" --target threaded_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
    ctest --test-dir build-tsan -L threads --output-on-failure
