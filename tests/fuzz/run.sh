#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (apart from the program's g++ build)
# and runs each for SECONDS on its seed corpus; prints one line per target with
# its runs and executions per second. Exits non-zero when a target finds a
# fault; the input that shows it is kept in BUILD/artifacts/<target>/.
#
#     tests/fuzz/run.sh SECONDS [target...]     (default: every target)
#
# BUILD is $QUORVEX_FUZZ_BUILD, or build-fuzz at the top of the tree. What the
# runs add to a corpus stays in BUILD/corpus/<target>/; the seeds in the tree
# are only read.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:?usage: tests/fuzz/run.sh SECONDS [target...]}
shift
build=${QUORVEX_FUZZ_BUILD:-$root/build-fuzz}

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for source in "$here"/*/fuzz_*.cpp; do
        targets+=("$(basename "$(dirname "$source")")")
    done
fi

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-2}" --target "${targets[@]/#/fuzz_}" >/dev/null

status=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    log="$build/$target.log"
    mkdir -p "$corpus" "$artifacts"
    if "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus" "$here/$target/corpus" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    units=$(find "$corpus" -type f | wc -l)
    printf '%-12s %s: %s runs in %s s, %s exec/s, %s inputs added to the corpus\n' \
        "$target" "$result" "${runs:-?}" "$seconds" "${rate:-?}" "$units"
    if [ "$result" = FAILED ]; then
        grep -m5 -E 'check failed|ERROR|SUMMARY|Test unit written' "$log" || tail -20 "$log"
    fi
done
exit $status
