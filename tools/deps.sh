# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Installs, with apt-get, the Debian 12 packages that building, running and
# testing Quorvex need, when any of them is missing. Sourced by run.sh and test.sh.
# libjpeg62-turbo-dev: libjpeg, which decodes the viewer's JPEGs under its own
# memory limit; libjpeg-turbo-progs: djpeg, beside which the benchmarks run.
# libc6-dbg: glibc's symbols, so that sanitizer reports name its functions and
# the glibc entry of tests/tsan.supp matches. desktop-file-utils, appstream,
# groff-base and mandoc: the validators the tests run on the desktop entry,
# the AppStream metadata and the manual page. openssl: the TLS test server.
# qt6-l10n-tools and qt6-tools-dev: lupdate and lrelease, which build the
# translations and check them; qt6-translations-l10n: Qt's own translations,
# which the tests of the German window load. zlib1g-dev: the tests make their
# big PNGs with it. strace: the download tests watch a picture flushed before
# it takes its name, and make the flush fail, through it. libsqlite3-dev: the
# session store's SQLite; sqlite3: its shell, beside which bench/session runs.
# clang-format: the format test lays the sources out as .clang-format says.
# dbus-daemon: tst_filemanager runs a session bus of its own.
# xvfb and xdotool: the virtual X server and the clicks of the hand-over test
# (tests/e2e/handover_desktop.sh).
# dunst and trayer: the desktop test's notification service and tray, beside
# Xvfb and its own session bus (tests/e2e/desktop_session.sh).
quorvex_packages=(g++ make cmake pkg-config qt6-base-dev qt6-image-formats-plugins libjpeg62-turbo-dev
                  libcurl4-openssl-dev libcpp-httplib-dev fonts-liberation2 curl libjpeg-turbo-progs
                  desktop-file-utils appstream groff-base mandoc clang libclang-rt-14-dev libc6-dbg openssl
                  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n zlib1g-dev strace
                  libsqlite3-dev sqlite3
                  clang-format dbus-daemon xvfb xdotool dunst trayer)
quorvex_missing=()
for p in "${quorvex_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || quorvex_missing+=("$p")
done
if [ ${#quorvex_missing[@]} -gt 0 ]; then
    echo "Installing: ${quorvex_missing[*]}"
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${quorvex_missing[@]}"
fi
