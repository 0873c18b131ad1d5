#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Pictures of the viewer under a virtual X server:
#   tools/shot-viewer.sh [BUILD_DIR] [OUT_DIR]
# writes into OUT_DIR (default: the build dir) viewer-fit.png (a 24-megapixel
# photo fitted), viewer-actual.png (the same in actual size, scrolled),
# viewer-gif.png and viewer-gif-later.png (an animated GIF at two moments),
# viewer-compact.png (after F2), viewer-not-shown.png (the placeholder of a
# damaged file), settings.png and close-box.png, and prints each window's
# caption as the X server has it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$build}
display=:98

cmake --build "$build" -j2 --target shot_viewer bench_preview
photos=$(mktemp -d)
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb"; rm -rf "$photos"' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
# The bench writes its generated photos where it is told to.
QT_QPA_PLATFORM=offscreen "$build/bench/preview/bench_preview" 1 "$photos" > /dev/null
shot() { DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/tests/preview/shot_viewer" "$@"; }
shot fit "$out/viewer-fit.png" "$photos"/photo*.jpg
shot actual "$out/viewer-actual.png" "$photos"/photo*.jpg
shot gif "$out/viewer-gif.png"
shot compact "$out/viewer-compact.png" "$photos"/photo*.jpg
shot notshown "$out/viewer-not-shown.png" "$photos"/photo*.jpg
shot settings "$out/settings.png"
shot captions "$out/close-box.png"
ls "$out"/viewer-*.png "$out/settings.png" "$out/close-box.png"
