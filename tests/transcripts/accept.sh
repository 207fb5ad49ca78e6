#!/usr/bin/env bash
# Writes the current output of a case into its "expected" section (and its status), for a
# reviewer to read before committing: run.sh then checks it from here on.
# Usage: accept.sh KORVENTA CASE.t
set -eu
korventa=$1
t=$2
here=$(dirname "$0")
out=$(TRANSCRIPT_SHOW=1 "$here/run.sh" "$korventa" "$here" "$t" | sed '$d')
status=$(printf '%s\n' "$out" | tail -n 1 | sed 's/^\[status \(.*\)\]$/\1/')
body=$(printf '%s\n' "$out" | sed '$d')
awk '/^=== expected$/ { exit } /^=== status$/ { skip = 1; next } /^=== / { skip = 0 } !skip { print }' "$t" > "$t.new"
{ echo "=== expected"; printf '%s\n' "$body"; if [ "$status" != 0 ]; then echo "=== status"; echo "$status"; fi; } >> "$t.new"
mv "$t.new" "$t"
