#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Builds the Debian package of Quorvex and checks it with lintian:
#
#   tools/package.sh     build-package/quorvex_VERSION_ARCH.deb
#
# A release build of its own (build-package/) with Debian's hardening flags,
# then `cpack -G DEB` (packaging/CMakeLists.txt says what goes in). Prints the
# package's control information and lintian's findings; a lintian error fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
if ! command -v lintian >/dev/null || ! command -v dpkg-buildflags >/dev/null; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends lintian dpkg-dev
fi

# The flags of a Debian build with every hardening option (stack protector,
# fortified functions, read-only relocations bound at start), less -g and
# -O2: the package is stripped, and Release sets -O3.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all" DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

build=build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/quorvex_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/quorvex_*.deb)

dpkg-deb -I "$deb"
echo "lintian:"
lintian --display-info --fail-on error "$deb"
echo "package.sh: $deb"
