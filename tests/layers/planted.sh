#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# The layer check itself: on a small tree with an upward include, a sideways
# one, an upward one written with angle brackets and spaces in a subfolder, and
# downward ones, it names exactly the three faults and fails; with those
# removed it passes.
set -euo pipefail
check=$(dirname "$0")/check_layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{util,net,core,download,watch,preview,app}
echo '#include "app/mUnit.h"' >"$tree/core/Planted.h"
echo '#include "preview/Viewer.h"' >"$tree/watch/Sideways.cpp"
mkdir -p "$tree/download/parts"
echo '  #  include <app/mUnit.h>' >"$tree/download/parts/Angled.cpp"
printf '#include "core/SharedState.h"\n#include "util/TickCount.h"\n#include "watch/Own.h"\n#include <sys/mman.h>\n#include <QtCore/QString>\n' >"$tree/watch/Fine.cpp"
printf '#include "download/Dispatcher.h"\n#include "net/InternetClient.h"\n' >"$tree/app/Top.cpp"

if output=$(bash "$check" "$tree"); then
    echo "the check passed a tree with an upward include:"; echo "$output"; exit 1
fi
for fault in "core/Planted.h -> app/mUnit.h" "watch/Sideways.cpp -> preview/Viewer.h" \
    "download/parts/Angled.cpp -> app/mUnit.h"; do
    grep -qF "  $fault" <<<"$output" || { echo "not named: $fault"; echo "$output"; exit 1; }
done
[ "$(grep -c '^  ' <<<"$output")" -eq 3 ] || { echo "more than the three faults named:"; echo "$output"; exit 1; }

rm "$tree/core/Planted.h" "$tree/watch/Sideways.cpp" "$tree/download/parts/Angled.cpp"
bash "$check" "$tree"
