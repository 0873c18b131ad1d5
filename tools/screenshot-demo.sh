#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# The window on the demo board under a virtual X server, as the README shows it:
#
#   tools/screenshot-demo.sh [BUILD_DIR] [OUT.png] [LOCALE]
#
# starts the demo board and the program (in the language of LOCALE, default
# C.UTF-8: English; de_DE.UTF-8 for German), adds both demo threads through
# the add dialog as a user would (xdotool clicks and types), widens the
# thread list, steps to the first picture a minute later and takes the
# window's picture at 1010 x 600 (default OUT: BUILD_DIR/demo-window.png). The
# download folders ("landscapes" and "quiet") are temporary.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(realpath -m "${2:-$build/demo-window.png}")
locale=${3:-C.UTF-8}
display=:96

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v xclip >/dev/null || missing+=(xclip)
command -v import >/dev/null || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
cmake --build "$build" -j2 --target quorvex quorvex_demoboard

work=$(mktemp -d)
pids=()
stop_all() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap stop_all EXIT

source "$(dirname "$0")/xvfb.sh"
start_xvfb "$display"

log=$work/demoboard.log
"$build/tools/demoboard/quorvex_demoboard" --pictures "$build/demoboard-pictures" > "$log" 2>&1 &
pids+=($!)
for _ in $(seq 1200); do
    grep -q '^Thread 2' "$log" && break
    sleep 0.1
done
image_host=$(sed -n 's/^Image host base URL: //p' "$log")
thread1=$(sed -n 's/^Thread 1 .*: //p' "$log")
thread2=$(sed -n 's/^Thread 2 .*: //p' "$log")

# The settings file beside a program in a build folder: a copy of the
# program in the temporary folder keeps the build's own settings.ini as it is.
mkdir -p "$work/bin"
cp "$build/quorvex" "$work/bin/quorvex"
[ -d "$build/translations" ] && cp -r "$build/translations" "$work/bin/translations"
printf '%s' "$thread1" | DISPLAY=$display xclip -selection clipboard
env -u LANGUAGE -u LC_MESSAGES LANG="$locale" LC_ALL="$locale" QT_QPA_PLATFORM=xcb \
    "$work/bin/quorvex" --image-host "$image_host" > "$work/quorvex.log" 2>&1 &
pids+=($!)

window=
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --class quorvex 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { cat "$work/quorvex.log" >&2; echo "screenshot-demo.sh: no window" >&2; exit 1; }
xdotool windowsize "$window" 1010 600 windowmove "$window" 100 100
sleep 1
# The splitter between the thread list and the picture, dragged to the right.
xdotool mousemove --window "$window" 132 305 mousedown 1 mousemove --window "$window" 220 305 \
    mousemove --window "$window" 305 305 mouseup 1
sleep 0.5

# Adds a thread: the add button (top left of the window), then the dialog's
# address box (cleared and typed when url is given), its folder box, Enter.
add_thread() {
    local url=$1 folder=$2 dialog
    xdotool mousemove --window "$window" 68 49 click 1
    for _ in $(seq 100); do
        dialog=$(xdotool search --onlyvisible --class quorvex 2>/dev/null | grep -v "^$window\$" | head -1) &&
            [ -n "$dialog" ] && break
        sleep 0.1
    done
    [ -n "$dialog" ] || { echo "screenshot-demo.sh: no add dialog" >&2; exit 1; }
    sleep 0.5
    if [ -n "$url" ]; then
        xdotool mousemove --window "$dialog" 150 34 click 1 key ctrl+a type --delay 5 "$url"
    fi
    mkdir -p "$folder"
    xdotool mousemove --window "$dialog" 150 74 click 1 key ctrl+a type --delay 5 "$folder"
    xdotool key Return
    sleep 1
}
add_thread "" "$work/pictures/landscapes"
add_thread "$thread2" "$work/pictures/quiet"

# Next >> (bottom right of the widened thread panel) shows the first picture.
sleep 58
xdotool mousemove --window "$window" 227 566 click 1
sleep 2
import -window "$window" "$out"
echo "$out"
