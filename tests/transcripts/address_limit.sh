#!/usr/bin/env bash
# Under a limit on the address space (ulimit -v) a run takes the reserves it can get: a program
# that fills memory ends in its error (311 in the small model, 111 in the large one: the heap
# spent), never in an abort, and the run goes on to the prompt.
# Usage: address_limit.sh KORVENTA
set -u
korventa=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\r\n' 'dg(0). dg(1). dg(2). dg(3). dg(4). dg(5). dg(6). dg(7). dg(8). dg(9).' \
    'fill :- dg(_), dg(_), dg(_), dg(_), dg(_), dg(_), dg(_), assert(t(1, [a, b])), fail.' \
    'fill.' > "$work/FILL.PRO"
printf '?- fill.\n?- dg(_X).\n\n' > "$work/keys"
failures=0
for case in small:311 large:111; do
    model=${case%:*} error=${case#*:}
    (ulimit -v 450000 && cd "$work" &&
        "$korventa" --run FILL.PRO --memory=1024 --memory-model=$model < keys > out 2> err)
    status=$?
    if [ $status -ne 0 ] || ! grep -q "Ошибка  $error" "$work/out" || ! grep -q 'dg(_X)' "$work/out"; then
        echo "FAIL address limit, $model model (status $status)"
        head -c 600 "$work/out"; head -5 "$work/err"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] && echo "address limit: both models end in their error"
[ $failures -eq 0 ]
