#!/bin/sh
# The include graph of the sources by folder: each line is FROM -> TO (N), N the number of
# #include lines in FROM's files that name a header of TO. A folder's includes of itself are
# left out. Usage: tools/include-graph.sh [SOURCE_ROOT]
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root/src" || exit 2
for dir in */; do
    dir=${dir%/}
    grep -h '^#include "[a-z]*/' "$dir"/* 2>/dev/null |
        sed 's|^#include "\([a-z]*\)/.*|\1|' | grep -vx "$dir" | sort | uniq -c |
        while read -r n to; do echo "$dir -> $to ($n)"; done
done
