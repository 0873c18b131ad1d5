#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# The user guide's pictures of the tray icon's menu, a failing thread's row
# and a desktop notification:
#
#   tools/screenshot-desktop.sh [BUILD_DIR] [OUT_DIR]
#
# runs shot_desktop (tests/e2e) on a virtual X server with a session bus of
# its own, a tray (trayer) and a notification service (dunst), and takes each
# picture it asks for with ImageMagick's import: OUT_DIR (default docs)
# tray-menu.png, failing-row.png and notification.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(realpath -m "${2:-docs}")
display=:94

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v dbus-run-session >/dev/null || missing+=(dbus-daemon)
command -v dunst >/dev/null || missing+=(dunst)
command -v trayer >/dev/null || missing+=(trayer)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v import >/dev/null || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
cmake --build "$build" -j2 --target shot_desktop

work=$(mktemp -d)
pids=()
stop_all() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap stop_all EXIT

source tools/xvfb.sh
start_xvfb "$display"
mkdir -p "$out"

cat > "$work/dunstrc" <<'CONF'
[global]
    follow = none
    origin = bottom-right
    offset = 12x12
    width = 340
    font = Liberation Sans 10
    frame_width = 1
    frame_color = "#3b5bdb"
[urgency_normal]
    background = "#ffffff"
    foreground = "#1c2a7a"
    timeout = 0
CONF

cat > "$work/session.sh" <<'SESSION'
set -euo pipefail
work=$1 build=$2 out=$3
dunst -config "$work/dunstrc" > "$work/dunst.log" 2>&1 &
trayer --edge top --align right --widthtype pixel --width 200 --height 24 --tint 0xdddddd \
    --transparent false > "$work/trayer.log" 2>&1 &
# Asking dunst itself before it holds its name would have the bus start another.
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q true && break
    sleep 0.05
done
sleep 0.5
coproc shot { LANG=C.UTF-8 QT_QPA_PLATFORM=xcb "$build/tests/e2e/shot_desktop" 2> "$work/shot.log"; }
while read -r word name x y w h <&"${shot[0]}"; do
    [ "$word" = shoot ] || continue
    if [ "$name" = notification ]; then
        window=$(xdotool search --class Dunst | head -1)
        import -window "$window" "$out/$name.png"
    else
        import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$name.png"
    fi
    echo "$out/$name.png"
    echo done >&"${shot[1]}"
done
SESSION
dbus-run-session -- bash "$work/session.sh" "$work" "$(realpath "$build")" "$out"
