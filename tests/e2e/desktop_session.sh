#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# A desktop for tst_desktop: a virtual X server (Xvfb), a session bus of its
# own (dbus-run-session), a tray (trayer, an XEmbed tray) and a notification
# service (dunst) on it; the test runs on that display and bus, then all of
# it ends. Skipped (status 77) where one of them is not installed.
#
#   desktop_session.sh TEST_BINARY [ARGUMENTS...]
set -euo pipefail
test_binary=$1
shift

missing=()
for tool in Xvfb dbus-run-session dunst dunstctl trayer; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "desktop_session.sh: skipped, not installed: ${missing[*]} (tools/deps.sh installs them)"
    exit 77
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number: tests run side by side.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 100); do
    display=$(head -n 1 "$work/display")
    [ -n "$display" ] && break
    sleep 0.05
done
[ -n "$display" ] || { cat "$work/xvfb.log" >&2; echo "desktop_session.sh: no X server" >&2; exit 1; }
export DISPLAY=:$display
unset WAYLAND_DISPLAY

# dunst reads this configuration only: notifications stay on the screen
# until the test closes them, so every one of them is counted.
cat > "$work/dunstrc" <<'CONF'
[global]
    follow = none
[urgency_low]
    timeout = 0
[urgency_normal]
    timeout = 0
[urgency_critical]
    timeout = 0
CONF

export QUORVEX_DESKTOP_WORK=$work
export QUORVEX_DESKTOP_TEST=$test_binary
status=0
dbus-run-session -- bash -c '
    set -euo pipefail
    dunst -config "$QUORVEX_DESKTOP_WORK/dunstrc" > "$QUORVEX_DESKTOP_WORK/dunst.log" 2>&1 &
    dunst_pid=$!
    trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
        > "$QUORVEX_DESKTOP_WORK/trayer.log" 2>&1 &
    trayer_pid=$!
    trap "kill $dunst_pid $trayer_pid 2>/dev/null || true" EXIT
    # Asking dunst itself before it holds its name would have the bus start another.
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
            grep -q true && break
        sleep 0.05
    done
    status=0
    QT_QPA_PLATFORM=xcb "$QUORVEX_DESKTOP_TEST" "$@" || status=$?
    [ $status -eq 0 ] || cat "$QUORVEX_DESKTOP_WORK"/*.log >&2
    exit $status
' desktop_session "$@" || status=$?
exit $status
