#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# The layer check itself: on a small tree with an upward include, a sideways
# one, an upward one written with angle brackets and spaces in a subfolder, and
# downward ones, and with an upward link over two lines, a sideways one, an
# upward one in a subfolder's CMakeLists.txt, one in a comment, and downward
# ones, it names exactly the six faults and fails; with those removed it passes.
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
# Every library's own folder adds it; the window's library gets links from
# the subsystem folders too.
echo 'add_library(quorvex_util STATIC a.cpp)
target_link_libraries(quorvex_util PUBLIC quorvex_options Qt6::Core)' >"$tree/util/CMakeLists.txt"
echo 'add_library(quorvex_net STATIC a.cpp)
target_link_libraries(quorvex_net PUBLIC quorvex_util CURL::libcurl)' >"$tree/net/CMakeLists.txt"
echo 'add_library(quorvex_core STATIC a.cpp)
target_link_libraries(quorvex_core PUBLIC quorvex_util # the window
    quorvex_gui)' >"$tree/core/CMakeLists.txt"
echo 'add_library(quorvex_gui STATIC)
target_link_libraries(quorvex_gui PUBLIC quorvex_core)' >"$tree/app/CMakeLists.txt"
echo 'add_library(quorvex_download STATIC a.cpp)
target_link_libraries(quorvex_download PUBLIC quorvex_core quorvex_net)
target_link_libraries(quorvex_gui PUBLIC quorvex_download)' >"$tree/download/CMakeLists.txt"
echo 'add_library(quorvex_watch STATIC a.cpp)
target_link_libraries(quorvex_watch PUBLIC quorvex_download)
# target_link_libraries(quorvex_watch PUBLIC quorvex_preview)
target_link_libraries(quorvex_gui PUBLIC quorvex_watch)' >"$tree/watch/CMakeLists.txt"
echo 'add_library(quorvex_preview STATIC a.cpp)
target_link_libraries(quorvex_preview PUBLIC quorvex_core quorvex_util Qt6::Gui
                      PRIVATE PkgConfig::LIBJPEG)' >"$tree/preview/CMakeLists.txt"
mkdir -p "$tree/preview/plugins"
echo 'target_link_libraries(quorvex_preview PRIVATE quorvex_gui)' >"$tree/preview/plugins/CMakeLists.txt"

if output=$(bash "$check" "$tree"); then
    echo "the check passed a tree with an upward include:"; echo "$output"; exit 1
fi
for fault in "core/Planted.h -> app/mUnit.h" "watch/Sideways.cpp -> preview/Viewer.h" \
    "download/parts/Angled.cpp -> app/mUnit.h" "core/CMakeLists.txt: quorvex_core -> quorvex_gui" \
    "watch/CMakeLists.txt: quorvex_watch -> quorvex_download" \
    "preview/plugins/CMakeLists.txt: quorvex_preview -> quorvex_gui"; do
    grep -qF "  $fault" <<<"$output" || { echo "not named: $fault"; echo "$output"; exit 1; }
done
[ "$(grep -c '^  ' <<<"$output")" -eq 6 ] || { echo "more than the six faults named:"; echo "$output"; exit 1; }

rm "$tree/core/Planted.h" "$tree/watch/Sideways.cpp" "$tree/download/parts/Angled.cpp" \
    "$tree/preview/plugins/CMakeLists.txt"
sed -i '/quorvex_gui)$/d; s/ # the window$/)/' "$tree/core/CMakeLists.txt"
sed -i 's/PUBLIC quorvex_download)$/PUBLIC quorvex_core quorvex_net)/' "$tree/watch/CMakeLists.txt"
bash "$check" "$tree"
