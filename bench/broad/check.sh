#!/usr/bin/env bash
# The broad programs' answers, quickly: each program with its timed loop cut to one pass
# (the loop counters dropped from its iter clause) runs under korventa, and must exit 0 and
# print every line of its .expected. The timings are bench/run.sh's business.
# Usage: check.sh KORVENTA [NAME...]    (default: every program here)
set -u
korv=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -eq 0 ]; then set -- $(cd "$here" && ls *.pro | sed 's/\.pro$//'); fi
failed=0
for n in "$@"; do
    sed 's/^\(iter[^:]*:-\) \(d[0-9g]*(_), \)*/\1 /' "$here/$n.pro" >"$work/$n.pro"
    if ! grep -q '^iter[^:]*:- [^d].*fail\.$' "$work/$n.pro"; then
        echo "$n: no timed loop found to cut"; failed=1; continue
    fi
    (cd "$work" && timeout 60 "$korv" --run "$n.pro" </dev/null >"$n.out" 2>&1)
    rc=$?
    if [ $rc -ne 0 ]; then echo "$n: exit $rc"; failed=1; continue; fi
    while IFS= read -r line; do
        if ! tr -d '\r' <"$work/$n.out" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//' | grep -qxF -- "$line"; then
            echo "$n: missing line: $line"; sed 's/^/    /' "$work/$n.out" | head -20; failed=1; break
        fi
    done <"$here/$n.expected"
done
[ $failed -eq 0 ] && echo "all $# programs give their expected answers"
exit $failed
