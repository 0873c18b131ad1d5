#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Fails while a translation is not complete: lupdate brings a copy of each
# .ts file up to date with the sources, as the quorvex_lupdate target would,
# and every text it leaves unfinished (new in the sources, or never
# translated), every empty translation and every text gone from the sources
# is reported.
#
#   check_translations.sh LUPDATE SOURCE_ROOT OPTIONS FOLDERS TS_FILE...
#
# OPTIONS and FOLDERS are CMake lists (separated by semicolons).
set -euo pipefail
lupdate=$1
root=$2
IFS=';' read -r -a options <<< "$3"
IFS=';' read -r -a folders <<< "$4"
shift 4

copies=$(mktemp -d)
trap 'rm -rf "$copies"' EXIT
failed=0
for ts in "$@"; do
    copy=$copies/$(basename "$ts")
    cp "$ts" "$copy"
    (cd "$root" && "$lupdate" "${options[@]}" "${folders[@]}" -ts "$copy") > "$copies/lupdate.log" 2>&1 ||
        { cat "$copies/lupdate.log"; exit 1; }
    # lupdate writes each message's source on the lines before its translation.
    unfinished=$(grep -c 'type="unfinished"' "$copy" || true)
    empty=$(grep -c '<translation></translation>' "$copy" || true)
    if [ "$unfinished" -gt 0 ] || [ "$empty" -gt 0 ]; then
        echo "$(basename "$ts"): $unfinished text(s) without a finished translation, $empty empty:"
        grep -B4 -E 'type="unfinished"|<translation></translation>' "$copy" | grep -E '<source>|<name>' | sed 's/^ */  /'
        failed=1
    elif ! cmp -s "$ts" "$copy"; then
        echo "$(basename "$ts"): not up to date with the sources (texts gone from them?):"
        diff -u "$ts" "$copy" | head -40 || true
        failed=1
    else
        echo "$(basename "$ts"): $(grep -c '<translation' "$copy") texts, all translated"
    fi
done
if [ "$failed" != 0 ]; then
    echo "Update with: cmake --build BUILD --target quorvex_lupdate, then translate in Qt Linguist"
fi
exit "$failed"
