#!/usr/bin/env bash
# The shipped exercises checked by korventa --check: each exercise is sound (its model passes
# its written tests), its model solution passes every test, and each wrong solution kept in its
# wrong/ folder fails with the report in the .expected file beside it (the report, then a line
# "status N" with the exit status).
# Usage: run.sh KORVENTA EXERCISES_DIR [EXERCISE_FOLDER...]
# ACCEPT=1: write the .expected files from this run instead of comparing.
set -u
korventa=$(realpath "$1")
root=$(realpath "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
count=0
dirs=("$@")
[ ${#dirs[@]} -eq 0 ] && dirs=("$root"/*/)
for d in "${dirs[@]}"; do
    d=${d%/}
    name=$(basename "$d")
    ex=$(ls "$d"/*.txt | head -n 1)
    exname=$(basename "$ex")
    count=$((count + 1))
    if ! out=$("$korventa" --check "$ex" 2>&1); then
        echo "FAIL $name: the exercise is not sound"
        echo "$out"
        failures=$((failures + 1))
        continue
    fi
    # The model solution: the exercise's own section, as a student would hand it in.
    awk '/^== / { on = ($0 ~ /^== (образец|model)$/); next } on { print }' "$ex" > "$work/model.pro"
    if ! out=$("$korventa" --check --grade "$ex" "$work/model.pro" 2>&1); then
        echo "FAIL $name: the model solution does not pass"
        echo "$out"
        failures=$((failures + 1))
    fi
    # The student's own check, the hidden tests left to the teacher, passes it too.
    if ! out=$("$korventa" --check "$ex" "$work/model.pro" 2>&1); then
        echo "FAIL $name: the model solution does not pass the student's check"
        echo "$out"
        failures=$((failures + 1))
    fi
    for w in "$d"/wrong/*.pro; do
        [ -e "$w" ] || continue
        wname=$(basename "$w" .pro)
        expected="$d/wrong/$wname.expected"
        got=$(cd "$d" && { "$korventa" --check --grade "$exname" "wrong/$wname.pro" 2>&1; echo "status $?"; })
        if [ "${ACCEPT:-}" = 1 ]; then
            printf '%s\n' "$got" > "$expected"
            continue
        fi
        if [ "$got" != "$(cat "$expected" 2>/dev/null)" ]; then
            echo "FAIL $name/wrong/$wname"
            diff <(cat "$expected" 2>/dev/null) <(printf '%s\n' "$got") | head -40
            failures=$((failures + 1))
        fi
        case "$got" in
        *"status 1") ;;
        *) echo "FAIL $name/wrong/$wname: a wrong solution must fail (status 1)"; failures=$((failures + 1)) ;;
        esac
    done
done
# A visible test answered by the model beside a hidden one with written answers: the student's
# check still judges the exercise sound on all of them.
mkdir -p "$work/mixed"
printf '%s\n' 'название: Проба' '== задание' 'Определите p.' '== образец' 'p(1).' 'p(2).' \
    '== тест видимый' 'запрос: p(_X).' '== тест скрытый' 'запрос: p(1).' 'ответ: да' 'скрытый' \
    > "$work/mixed/mixed.txt"
printf 'p(1).\np(2).\n' > "$work/mixed/student.pro"
count=$((count + 1))
if ! out=$("$korventa" --check "$work/mixed/mixed.txt" "$work/mixed/student.pro" 2>&1); then
    echo "FAIL mixed: a visible test of the model's answers beside a hidden written one"
    echo "$out"
    failures=$((failures + 1))
fi
echo "exercises: $count checked, $failures failures"
[ "$failures" -eq 0 ]
