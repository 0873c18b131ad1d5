#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Pictures of the add/edit thread dialog under a virtual X server:
#   tools/screenshot-add.sh [BUILD_DIR] [OUT_DIR]
# writes add-dialog.png (add form) and edit-dialog.png (edit form, custom
# interval) into OUT_DIR (default: the build dir).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$build}
display=:97

cmake --build "$build" -j2 --target shot_adddialog
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb"' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/tests/add/shot_adddialog" "$out/add-dialog.png"
DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/tests/add/shot_adddialog" "$out/edit-dialog.png" edit
echo "$out/add-dialog.png $out/edit-dialog.png"
