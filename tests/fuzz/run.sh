#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Builds the libFuzzer targets with clang (apart from the program's g++ build)
# in one build of the project with QUORVEX_FUZZ on, which makes of the program
# only the libraries the targets link; then runs each for SECONDS on its seed
# corpus, one after the other; prints the build time and one line per target
# with its runs, executions per second and corpus size. Exits non-zero when the build fails
# or a target finds a fault; the input that shows it is kept in
# BUILD/artifacts/<target>/ (run BUILD/fuzz_<target> on it to see it again).
#
#     tests/fuzz/run.sh [SECONDS [target...]]   (default: 60 s, every target)
#
# SECONDS 0 runs each target once over its seeds and saved corpus only, with
# no new inputs: a quick check that nothing found before comes back.
#
# BUILD is $QUORVEX_FUZZ_BUILD, or build-fuzz at the top of the tree;
# FUZZ_BUILD_JOBS sets the build's parallel jobs (default 2). What the runs add
# to a corpus stays in BUILD/corpus/<target>/; the seeds in the tree are only
# read.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
case $seconds in
'' | *[!0-9]*)
    echo "run.sh: SECONDS must be a whole number, not '$seconds'" >&2
    exit 2
    ;;
esac
build=${QUORVEX_FUZZ_BUILD:-$root/build-fuzz}

# The fuzz build's default target is every fuzz target; make builds targets
# named on its command line one after the other, each of them in parallel.
if [ $# -gt 0 ]; then
    targets=("$@")
    build_targets=(--target "${targets[@]/#/fuzz_}")
else
    build_targets=()
    targets=()
    for source in "$here"/*/fuzz_*.cpp; do
        targets+=("$(basename "$(dirname "$source")")")
    done
fi
for target in "${targets[@]}"; do
    if [ ! -f "$here/$target/fuzz_$target.cpp" ]; then
        echo "run.sh: no fuzz target '$target' (tests/fuzz/$target/fuzz_$target.cpp)" >&2
        exit 2
    fi
done

# Allocation and free stacks of five frames: recording the full stack of every
# allocation costs more than half the speed of the targets that build lists of
# strings. A fault's own stack stays whole, and running the target on the
# kept input alone gives the full report. A quarantine of 64 MB (instead of
# 256) still holds thousands of inputs' worth of freed blocks, and keeps a
# long run well below libFuzzer's 2 GB memory limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=5:quarantine_size_mb=64}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# A build folder configured from another source folder (the fuzz targets were
# a project of their own once) is configured afresh; its corpora stay.
mkdir -p "$build"
fresh=()
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$build/CMakeCache.txt"; then
    fresh=(--fresh)
fi
started=$(date +%s)
if ! { cmake "${fresh[@]}" -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_FUZZ=ON &&
    cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-2}" "${build_targets[@]}"; } >"$build/build.log" 2>&1; then
    tail -40 "$build/build.log"
    echo "run.sh: the fuzz build failed (log: $build/build.log)" >&2
    exit 1
fi
printf 'built %d fuzz targets in %d s\n' "${#targets[@]}" "$(($(date +%s) - started))"

if [ "$seconds" -eq 0 ]; then
    limit=(-runs=0)
else
    limit=(-max_total_time="$seconds")
fi

status=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    log="$build/$target.log"
    mkdir -p "$corpus" "$artifacts"
    if "$build/fuzz_$target" "${limit[@]}" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus" "$here/$target/corpus" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    # The corpus as the run left it (after reduction): "corp: inputs/size".
    kept=$(sed -n 's/.*DONE .* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\) .*/\1/p' "$log" | tail -1)
    printf '%-12s %s: %s runs in %s s, %s exec/s, corpus %s (inputs/size)\n' \
        "$target" "$result" "${runs:-?}" "$seconds" "${rate:-?}" "${kept:-?}"
    if [ "$result" = FAILED ]; then
        grep -m5 -E 'check failed|runtime error|ERROR|SUMMARY|Test unit written' "$log" || tail -20 "$log"
    fi
done
exit $status
