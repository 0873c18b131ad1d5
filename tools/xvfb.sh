# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Sourced by run.sh and screenshot-demo.sh: start_xvfb DISPLAY starts a
# virtual X server there (its pid joins the caller's pids array), waits for
# its socket and points this shell's X programs at it.
start_xvfb() {
    Xvfb "$1" -screen 0 1280x800x24 -nolisten tcp &
    pids+=($!)
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X${1#:}" ] && break
        sleep 0.1
    done
    export DISPLAY=$1
    unset WAYLAND_DISPLAY
}
