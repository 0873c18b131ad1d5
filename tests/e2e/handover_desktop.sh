#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# A link handed to a running copy opens its add dialog, on an X server of its
# own (Xvfb) against the demo board:
#
#   handover_desktop.sh QUORVEX DEMOBOARD PICTURES
#
# The program runs; a later start with a refused link and the board's thread
# ends with 0 at once, and the running copy warns about the one and opens its
# add dialog for the other. A folder typed there and Enter add the thread,
# whose check the board answers and whose pictures land in the folder. A
# later start without links is a second window; both close on SIGTERM with 0,
# and the folder is in the settings file.
set -euo pipefail
quorvex=$1
board=$2
pictures=$3
work=$(mktemp -d)
pids=()
finish() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "handover_desktop: $*" >&2
    local log
    for log in "$work"/*.log; do
        echo "== $log" >&2
        cat "$log" >&2
    done
    exit 1
}
# The visible windows whose title matches the pattern, once there are at
# least count of them (default 1); fails after a minute.
windows() {
    local pattern=$1 count=${2:-1} found
    for _ in $(seq 600); do
        found=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null || true)
        [ "$(printf '%s' "$found" | grep -c .)" -ge "$count" ] && { printf '%s\n' "$found"; return; }
        sleep 0.1
    done
    fail "no window '$pattern'"
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
unset WAYLAND_DISPLAY
# No session bus: the hand-over needs none, and without an address libdbus
# tries to find one through the display (and leaks, in its own code, doing so).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
mkdir -m 700 "$XDG_RUNTIME_DIR"
settings=$work/settings.ini
folder=$work/pictures/handed

"$board" --pictures "$pictures" >"$work/board.log" 2>&1 &
pids+=($!)
for _ in $(seq 600); do
    grep -q '^Thread 2' "$work/board.log" && break
    sleep 0.1
done
thread=$(sed -n 's/^Thread 2 .*: //p' "$work/board.log")
[ -n "$thread" ] || fail "no demo board"
host=$(sed -n 's/^Image host base URL: //p' "$work/board.log")

"$quorvex" --settings "$settings" --image-host "$host" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
windows '^Quorvex v1\.3$' >/dev/null

# The later start hands its links over and ends with 0.
start=$SECONDS
timeout 60 "$quorvex" --settings "$settings" ftp://127.0.0.1/refused "$thread" >"$work/second.log" 2>&1 ||
    fail "the later start ended with $?"
[ $((SECONDS - start)) -lt 10 ] || fail "the later start took $((SECONDS - start)) s"

# The running copy: the dialog's warning for the refused link, then the add
# dialog for the thread, to which a folder is typed.
box=$(windows '^Warning$' | head -1)
xdotool windowfocus --sync "$box" key Return
dialog=$(windows '^Add\.\.$' | head -1)
sleep 0.5
xdotool mousemove --window "$dialog" 150 74 click 1
xdotool windowfocus --sync "$dialog" key ctrl+a type --delay 5 "$folder"
xdotool key Return

path=/${thread#http://*/}
for _ in $(seq 600); do
    grep -q "GET $path 200" "$work/board.log" && [ -n "$(ls "$folder" 2>/dev/null)" ] && break
    sleep 0.1
done
grep -q "GET $path 200" "$work/board.log" || fail "the handed thread was not checked"
[ -n "$(ls "$folder" 2>/dev/null)" ] || fail "no picture of the handed thread in $folder"

# A later start without links is a copy of its own.
"$quorvex" --settings "$settings" >"$work/third.log" 2>&1 &
third=$!
pids+=("$third")
windows '^Quorvex v1\.3$' 2 >/dev/null
kill -0 "$third" || fail "the start without links ended"

for copy in "$third" "$first"; do
    kill -TERM "$copy"
    status=0
    wait "$copy" || status=$?
    [ "$status" -eq 0 ] || fail "a copy ended with $status"
done
grep -qxF "1=$folder" "$settings" || fail "the folder is not in the settings file"
echo "handover_desktop: passed"
