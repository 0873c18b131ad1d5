#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Fails on an include that goes up or sideways between the product folders.
#
#   util (0)  <  net (1)  <  core (2)  <  download, watch, preview (3)  <  app (4)
#
# A file may include its own folder and folders of a lower rank; the three
# subsystem folders never include one another. A subsystem reaches the window
# only through the ports in core/ (TWindowPort, TDownloadPort).
#
#   check_layers.sh SOURCE_ROOT
set -euo pipefail
root=$1

rank() {
    case $1 in
        util) echo 0 ;;
        net) echo 1 ;;
        core) echo 2 ;;
        download | watch | preview) echo 3 ;;
        app) echo 4 ;;
        *) echo -1 ;;
    esac
}

found=$(mktemp)
trap 'rm -f "$found"' EXIT
cd "$root"
for folder in util net core download watch preview app; do
    [ -d "$folder" ] || continue
    own=$(rank "$folder")
    while IFS=: read -r file include; do
        target=${include%%/*}
        [ "$target" = "$folder" ] && continue
        theirs=$(rank "$target")
        [ "$theirs" -lt 0 ] && continue # not a product folder (tests, tools)
        if [ "$theirs" -ge "$own" ]; then
            echo "$file -> $include" >>"$found"
        fi
    done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
        xargs -0 grep -HoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][a-z]+/[^">]+[">]' |
        sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">]$/:\1/')
done

sort -u -o "$found" "$found"
if [ -s "$found" ]; then
    echo "includes that go up or sideways between layers (util < net < core < download, watch, preview < app):"
    sed 's/^/  /' "$found"
    exit 1
fi
echo "layers: no include goes up or sideways"
