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
echo "exercises: $count checked, $failures failures"
[ "$failures" -eq 0 ]
