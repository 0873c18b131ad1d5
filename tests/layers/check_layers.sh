#!/usr/bin/env bash
# Fails on an include that goes up or sideways between the product folders.
#
#   util (0)  <  net (1)  <  core (2)  <  download, watch, preview (3)  <  app (4)
#
# A file may include its own folder and folders of a lower rank; the three
# subsystem folders never include one another. The includes that still break
# the rule while their code waits to move are listed, with the reason, in
# known-exceptions.txt beside this script; any other breaks the check, and so
# does a listed one that no longer exists (the list only shrinks).
#
#   check_layers.sh SOURCE_ROOT [EXCEPTIONS_FILE]
set -euo pipefail
root=$1
exceptions=${2:-$(dirname "$0")/known-exceptions.txt}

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
    done < <(find "$folder" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
        xargs -0 grep -HoE '^#include "[a-z]+/[^"]+"' |
        sed -E 's/:#include "([^"]+)"$/:\1/')
done

known=$(mktemp)
trap 'rm -f "$found" "$known"' EXIT
[ -f "$exceptions" ] && sed -E 's/[[:space:]]*#.*$//; /^[[:space:]]*$/d' "$exceptions" | sort -u >"$known"
sort -u -o "$found" "$found"

status=0
new=$(comm -23 "$found" "$known")
if [ -n "$new" ]; then
    echo "includes that go up or sideways between layers (util < net < core < download, watch, preview < app):"
    echo "$new" | sed 's/^/  /'
    status=1
fi
gone=$(comm -13 "$found" "$known")
if [ -n "$gone" ]; then
    echo "listed in $(basename "$exceptions") but no longer there (take them off the list):"
    echo "$gone" | sed 's/^/  /'
    status=1
fi
[ $status -eq 0 ] && echo "layers: $(wc -l <"$found") known exceptions, no other include goes up or sideways"
exit $status
