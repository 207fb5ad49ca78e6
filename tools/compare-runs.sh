#!/bin/sh
# Runs every benchmark and example program with two builds of the program, each both ways
# (short cuts and --literal), and compares the whole of what they print and how they end:
# a change to the interpreter that must keep its behaviour shows a difference here.
# Usage: tools/compare-runs.sh OLD_BINARY NEW_BINARY
set -u
old=$(realpath "$1") new=$(realpath "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
count=0
for f in "$root"/bench/programs/*.pro "$root"/bench/broad/*.pro "$root"/examples/*.PRO; do
    for how in "" --literal; do
        for bin in "$old" "$new"; do
            # Programs run in a scratch copy of their folder: some write files.
            work="$scratch/run"
            rm -rf "$work" && mkdir -p "$work" && cp "$(dirname "$f")"/* "$work"/ 2>/dev/null
            (cd "$work" && timeout 600 "$bin" --run $how "$(basename "$f")" </dev/null >"$scratch/out" 2>&1;
             echo "exit $?" >>"$scratch/out")
            if [ "$bin" = "$old" ]; then mv "$scratch/out" "$scratch/old"; else mv "$scratch/out" "$scratch/new"; fi
        done
        count=$((count + 1))
        if ! cmp -s "$scratch/old" "$scratch/new"; then
            echo "DIFFERS: $(basename "$f") ${how:-(short cuts)}"
            diff "$scratch/old" "$scratch/new" | head -10
            status=1
        fi
    done
done
echo "$count runs compared"
exit $status
