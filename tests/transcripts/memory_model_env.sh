#!/usr/bin/env bash
# KORVENTA_MEMORY_MODEL chooses the model as --memory-model does, and the command line wins:
# tak(11,6,3) fills the small model's temporary registry (error 311) and runs in the large one.
# An unknown name is reported and the small model runs.
# Usage: memory_model_env.sh KORVENTA
set -u
korventa=$(realpath "$1")
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples/BIGMEM.PRO" "$work/PROG.PRO"
printf '?- tak(11,6,3,_A).\n\n' > "$work/keys"
failures=0
check() {  # check WANT ENV... -- ARGS...
    local want=$1
    shift
    local envs=()
    while [ "$1" != -- ]; do envs+=("$1"); shift; done
    shift
    (cd "$work" && env "${envs[@]}" "$korventa" --run PROG.PRO "$@" < keys > out 2> err)
    if ! grep -q -- "$want" "$work/out"; then
        echo "FAIL: ${envs[*]} $* gave no \"$want\""
        head -c 400 "$work/out"
        failures=$((failures + 1))
    fi
}
check '_A = 6' KORVENTA_MEMORY_MODEL=large --
check 'Ошибка  311' KORVENTA_MEMORY_MODEL=small --
check 'Ошибка  311' KORVENTA_MEMORY_MODEL=large -- --memory-model=small
check '_A = 6' KORVENTA_MEMORY_MODEL=small -- --memory-model=large
check 'Ошибка  311' KORVENTA_MEMORY_MODEL=huge --
grep -q 'unknown memory model huge' "$work/err" || { echo "FAIL: no report of the unknown model"; failures=$((failures + 1)); }
[ $failures -eq 0 ] && echo "memory model environment: as the command line"
[ $failures -eq 0 ]
