#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Fails on an include or a link that goes up or sideways between the product
# folders.
#
#   util (0)  <  net, store (1)  <  core (2)  <  download, watch, preview (3)  <  app (4)
#
# A file may include its own folder and folders of a lower rank; folders of
# one rank never include one another. A subsystem reaches the window
# only through the ports in core/ (TWindowPort, TDownloadPort). The same holds
# for the libraries: a library belongs to the folder whose CMakeLists.txt adds
# it (quorvex_gui to app/, though every folder adds its window sources to it),
# and its target_link_libraries name only libraries of its own folder or lower
# ones. Names that no product folder adds (Qt, libcurl, quorvex_options, the
# keywords) are not judged.
#
#   check_layers.sh SOURCE_ROOT
set -euo pipefail
root=$1

rank() {
    case $1 in
        util) echo 0 ;;
        net | store) echo 1 ;;
        core) echo 2 ;;
        download | watch | preview) echo 3 ;;
        app) echo 4 ;;
        *) echo -1 ;;
    esac
}

found=$(mktemp)
linked=$(mktemp)
trap 'rm -f "$found" "$linked"' EXIT
cd "$root"
for folder in util net store core download watch preview app; do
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

# The arguments of each call of command $2 in the CMake file $1, one call a line
# (comments dropped, a call over several lines joined).
calls() {
    awk -v command="$2" '
        { sub(/#.*/, ""); text = text " " $0 }
        END {
            pattern = "(^|[^A-Za-z0-9_])" command "[ \t]*\\([^)]*\\)"
            while (match(text, pattern)) {
                call = substr(text, RSTART, RLENGTH)
                text = substr(text, RSTART + RLENGTH)
                sub(/^[^(]*\(/, "", call)
                sub(/\)$/, "", call)
                print call
            }
        }' "$1"
}

cmake_files=()
for folder in util net store core download watch preview app; do
    [ -d "$folder" ] || continue
    while IFS= read -r -d '' file; do cmake_files+=("$file"); done < <(find "$folder" -name CMakeLists.txt -print0)
done
declare -A owner
for file in "${cmake_files[@]}"; do
    while read -r library _; do
        owner[$library]=${file%%/*}
    done < <(calls "$file" add_library)
done
for file in "${cmake_files[@]}"; do
    while read -r -a call; do
        [ ${#call[@]} -gt 0 ] || continue
        library=${call[0]}
        from=${owner[$library]:-}
        [ -n "$from" ] || continue # not a product library
        for item in "${call[@]:1}"; do
            to=${owner[$item]:-}
            [ -n "$to" ] && [ "$to" != "$from" ] || continue
            if [ "$(rank "$to")" -ge "$(rank "$from")" ]; then
                echo "$file: $library -> $item" >>"$linked"
            fi
        done
    done < <(calls "$file" target_link_libraries)
done

sort -u -o "$found" "$found"
sort -u -o "$linked" "$linked"
if [ -s "$found" ]; then
    echo "includes that go up or sideways between layers (util < net, store < core < download, watch, preview < app):"
    sed 's/^/  /' "$found"
fi
if [ -s "$linked" ]; then
    echo "links that go up or sideways between layers (util < net, store < core < download, watch, preview < app):"
    sed 's/^/  /' "$linked"
fi
if [ -s "$found" ] || [ -s "$linked" ]; then
    exit 1
fi
echo "layers: no include and no link goes up or sideways"
