#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Builds Quorvex with its tests and benchmarks and runs every test, in stages:
#
#   asan    everything built with AddressSanitizer and UndefinedBehaviorSanitizer
#           (build-asan/); every test runs with leak checking, and any report
#           fails its test
#   tsan    the tests that run worker threads (LABELS threads) built again
#           with ThreadSanitizer (build-tsan/) and run again
#   fuzz    the libFuzzer targets built with clang (build-fuzz/), each run
#           for FUZZ_SECONDS (default 10) on its seeds; a finding fails
#   plain   everything built without sanitizers (build/, RelWithDebInfo) and
#           every test run; the benchmarks are run from here
#
#   tools/test.sh              asan, tsan, then fuzz (what CI runs)
#   tools/test.sh STAGE...     only the stages named, in that order
#
# Each stage prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source tools/deps.sh
jobs=$(nproc)

# The sanitizer build is optimised lightly (-O1: its tests run about twice as
# fast as at -O0, and stacks still name every function) and carries line
# tables only (-g1: the reports' file:line, at a fifth less build time than
# -g); the Debug type keeps Q_ASSERT and assert() on. Every executable of the
# asan and tsan builds carries its sanitizer options and suppressions
# (tests/sanitizers/SanitizerDefaults.cpp.in), so none are set here.
stage_asan() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DQUORVEX_ASAN=ON
    cmake --build build-asan -j"$jobs"
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
}

stage_tsan() {
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_TSAN=ON
    cmake --build build-tsan -j"$jobs" --target threaded_tests
    ctest --test-dir build-tsan -L threads --output-on-failure
}

stage_fuzz() {
    QUORVEX_FUZZ_BUILD="$root/build-fuzz" FUZZ_BUILD_JOBS="$jobs" bash tests/fuzz/run.sh "${FUZZ_SECONDS:-10}"
}

stage_plain() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j"$jobs"
    ctest --test-dir build --output-on-failure -j"$jobs"
}

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(asan tsan fuzz)
for stage in "${stages[@]}"; do
    declare -F "stage_$stage" >/dev/null || { echo "test.sh: no stage '$stage' (asan, tsan, fuzz, plain)" >&2; exit 2; }
done

timings=()
for stage in "${stages[@]}"; do
    start=$SECONDS
    ( "stage_$stage" )
    timings+=("$stage $((SECONDS - start)) s")
    echo "test.sh: stage $stage passed in $((SECONDS - start)) s"
done
echo "test.sh: every stage passed (${timings[*]})"
