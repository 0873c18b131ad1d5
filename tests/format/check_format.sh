#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Fails when clang-format (with the project's .clang-format) would change a
# product source file, and names the files.
#
#   check_format.sh CLANG_FORMAT SOURCE_ROOT
set -euo pipefail
clang_format=$1
root=$2
cd "$root"

changed=()
while IFS= read -r -d '' file; do
    if ! "$clang_format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
        changed+=("$file")
    fi
done < <(find app core download net preview store util watch -type f \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null | sort -z)

if [ ${#changed[@]} -gt 0 ]; then
    echo "clang-format would change these files (run: clang-format -i FILE...):"
    printf '  %s\n' "${changed[@]}"
    exit 1
fi
echo "format: clang-format changes no product file"
