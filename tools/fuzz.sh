#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Builds the fuzz targets with clang and libFuzzer and runs each for SECONDS
# (default 60). Usage: tools/fuzz.sh [SECONDS] [TARGET...]
exec "$(dirname "$0")/../tests/fuzz/run.sh" "$@"
