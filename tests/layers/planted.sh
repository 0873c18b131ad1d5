#!/usr/bin/env bash
# The layer check itself: on a small tree with an upward, a sideways and a
# downward include, it names exactly the two faults and fails; with those
# removed it passes.
set -euo pipefail
check=$(dirname "$0")/check_layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{util,net,core,download,watch,preview,app}
echo '#include "app/mUnit.h"' >"$tree/core/Planted.h"
echo '#include "preview/Viewer.h"' >"$tree/watch/Sideways.cpp"
printf '#include "core/SharedState.h"\n#include "util/TickCount.h"\n#include "watch/Own.h"\n' >"$tree/watch/Fine.cpp"
printf '#include "download/Dispatcher.h"\n#include "net/InternetClient.h"\n' >"$tree/app/Top.cpp"

if output=$(bash "$check" "$tree"); then
    echo "the check passed a tree with an upward include:"; echo "$output"; exit 1
fi
for fault in "core/Planted.h -> app/mUnit.h" "watch/Sideways.cpp -> preview/Viewer.h"; do
    grep -qF "  $fault" <<<"$output" || { echo "not named: $fault"; echo "$output"; exit 1; }
done
[ "$(grep -c '^  ' <<<"$output")" -eq 2 ] || { echo "more than the two faults named:"; echo "$output"; exit 1; }

rm "$tree/core/Planted.h" "$tree/watch/Sideways.cpp"
bash "$check" "$tree"
