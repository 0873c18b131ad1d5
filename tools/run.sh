#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Installs what is missing, builds Quorvex and starts it.
#
#   tools/run.sh           against the local demo board: starts the board, points the
#                          program at it for this run only (settings.ini is not changed)
#                          and puts the first demo thread's URL on the clipboard, so that
#                          "Add Varnel thread.." opens with it filled in. Closing the
#                          program stops the board.
#   tools/run.sh --real    the program alone, against the real board.
#   --xvfb                 with either: start a virtual X server (nothing is seen; for
#                          screenshots and scripted runs). Chosen by itself when there
#                          is no display.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=demo
xvfb=no
for arg in "$@"; do
    case $arg in
        --real) mode=real ;;
        --xvfb) xvfb=yes ;;
        # The comment above, from its first line to its last.
        -h|--help) awk '/^# Installs what is missing/ {on = 1} on && !/^#/ {exit} on {sub(/^# ?/, ""); print}' "$0"
                   exit 0 ;;
        *) echo "run.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
    esac
done

# The window needs a graphical session. Without one (a server, a container) the
# program still starts, on a virtual X server that shows nothing: say so loudly.
if [ "$xvfb" = no ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset), so the window cannot be seen here.
Starting it on a virtual X server instead (Xvfb); the screenshot command is printed below.
To see the window, run this from a terminal inside your desktop session or over `ssh -X`.
MSG
    xvfb=yes
fi

source tools/deps.sh
source tools/xvfb.sh
# xclip puts the demo thread's address on the clipboard for the add dialog.
missing=()
[ "$xvfb" = yes ] && ! command -v Xvfb >/dev/null && missing+=(xvfb)
command -v xclip >/dev/null || missing+=(xclip)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The demo board is built with the tests (BUILD_TESTING); of them, only the
# targets named are built.
build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
targets=(quorvex)
[ "$mode" = demo ] && targets+=(quorvex_demoboard)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

pids=()
stop_all() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

if [ "$xvfb" = yes ]; then
    display=:90
    while [ -e "/tmp/.X${display#:}-lock" ]; do display=":$(( ${display#:} + 1 ))"; done
    start_xvfb "$display"
    echo "Virtual X server on DISPLAY=$display (screenshot: DISPLAY=$display import -window root shot.png)"
fi

if [ "$mode" = real ]; then
    "./$build/quorvex"
    exit $?
fi

log=$build/demoboard.log
echo "Starting the demo board (the first start draws its pictures into $build/demoboard-pictures)..."
"./$build/tools/demoboard/quorvex_demoboard" --pictures "$build/demoboard-pictures" >"$log" 2>&1 &
pids+=($!)
board=$!
for _ in $(seq 1200); do
    grep -q '^Thread 2' "$log" && break
    if ! kill -0 "$board" 2>/dev/null; then
        cat "$log" >&2
        echo "run.sh: the demo board did not start" >&2
        exit 1
    fi
    sleep 0.1
done
if ! grep -q '^Thread 2' "$log"; then
    echo "run.sh: the demo board did not print its threads within 2 minutes; see $log" >&2
    exit 1
fi
image_host=$(sed -n 's/^Image host base URL: //p' "$log")
thread=$(sed -n 's/^Thread 1 .*: //p' "$log")

grep -E '^(Quorvex demo board|Image host|Thread [12])' "$log"
cat <<MSG

Quorvex is starting against the demo board (requests are logged in $log).
On the clipboard: $thread
Click "Add Varnel thread..": the URL is filled in. Choose a download folder (for example
$HOME/Pictures/quorvex-demo) and Add. Closing Quorvex stops the demo board.
MSG
# xclip stays in the background and hands the text to whoever pastes it,
# until another program takes the clipboard.
printf '%s' "$thread" | xclip -selection clipboard 2>/dev/null || echo "run.sh: could not put the address on the clipboard" >&2
status=0
"./$build/quorvex" --image-host "$image_host" || status=$?
exit $status
