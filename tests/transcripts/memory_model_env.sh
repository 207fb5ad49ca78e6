#!/usr/bin/env bash
# KORVENTA_MEMORY_MODEL chooses the model as --memory-model does, and the command line wins:
# tak(11,6,3) fills the small model's temporary registry (error 311) and runs in the large one.
# An unknown name is reported and the small model runs. A program longer than 2937 lines is cut
# in the small model and read to its end in the large one.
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
# The hint how to lift the limit goes to standard error, the report stays as it is.
grep -q -- '--memory-model=large' "$work/err" && ! grep -q -- 'large' "$work/out" ||
    { echo "FAIL: no hint of the large model on standard error"; failures=$((failures + 1)); }
check 'Ошибка  311' KORVENTA_MEMORY_MODEL=large -- --memory-model=small
check '_A = 6' KORVENTA_MEMORY_MODEL=small -- --memory-model=large
grep -q 'подсказка' "$work/err" && { echo "FAIL: a hint in the large model"; failures=$((failures + 1)); }
check 'Ошибка  311' KORVENTA_MEMORY_MODEL=huge --
grep -q 'unknown memory model huge' "$work/err" || { echo "FAIL: no report of the unknown model"; failures=$((failures + 1)); }
{ for i in $(seq 1 3000); do printf 'n(%d).\r\n' $((i % 30000)); done
  printf '?- n(2999), write(last), nl.\r\n'; } > "$work/LONG.PRO"
for model in small large; do
    (cd "$work" && "$korventa" --run LONG.PRO --memory-model=$model < /dev/null > out 2> err)
    if [ $model = small ] && { ! grep -q 'cut at 2937 lines' "$work/err" || grep -q last "$work/out"; }; then
        echo "FAIL: the small model read past 2937 lines"; failures=$((failures + 1))
    fi
    if [ $model = large ] && { [ -s "$work/err" ] || ! grep -q last "$work/out"; }; then
        echo "FAIL: the large model did not read the long program"; head -3 "$work/err"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] && echo "memory model environment: as the command line"
[ $failures -eq 0 ]
