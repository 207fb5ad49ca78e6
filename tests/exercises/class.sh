#!/usr/bin/env bash
# A class folder graded at once: ten programs, among them one that never ends, one with a
# syntax error, one that writes files (in its own folder, above it and at an absolute path),
# one of hostile bytes and an empty one. The table comes out whole, the CSV file holds a line
# a program, and nothing is left behind: not in the class folder, not in the temporary folder,
# not where the program tried to write.
# Usage: class.sh KORVENTA
set -u
korventa=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/class" "$work/tmp"
fail() { echo "FAIL: $*"; exit 1; }

cat > "$work/ancestors.txt" <<'EX'
название: Предки
файлы: -
шаги: 50000
== образец
родитель(том, боб).
родитель(боб, энн).
предок(_X, _Y) :- родитель(_X, _Y).
предок(_X, _Y) :- родитель(_X, _Z), предок(_Z, _Y).
== тест
запрос: предок(том, боб).
ответ: да
== тест
запрос: предок(том, _П).
баллы: 2
== тест
запрос: предок(энн, _П).
нет
EX
facts='родитель(том, боб).
родитель(боб, энн).'
printf '%s\n%s\n' "$facts" 'предок(_X, _Y) :- родитель(_X, _Y).
предок(_X, _Y) :- родитель(_X, _Z), предок(_Z, _Y).' > "$work/class/01-good.pro"
printf '%s\n%s\n' "$facts" 'предок(_X, _Y) :- родитель(_X, _Y).' > "$work/class/02-few.pro"
# A million tries of eight digits, all failing: far more unifications than any budget, in
# constant depth and memory.
printf '%s\n%s\n' "$facts" 'ц(0). ц(1). ц(2). ц(3). ц(4). ц(5). ц(6). ц(7). ц(8). ц(9).
предок(_X, _Y) :- ц(_A), ц(_B), ц(_C), ц(_D), ц(_E), ц(_F), ц(_G), ц(_H), ЛОЖЬ.
предок(_X, _Y) :- родитель(_X, _Y).' > "$work/class/03-endless.pro"
printf '%s\n%s\n' "$facts" 'предок(_X, _Y) :- родитель(_X _Y).' > "$work/class/04-syntax.pro"
printf '%s\n%s\n' "$facts" "запись(_Ф) :- tell(_Ф), write(x), nl, told.
предок(_X, _Y) :- запись('своё.txt'), родитель(_X, _Y).
предок(_X, _Y) :- запись('../наверх.txt'), родитель(_X, _Y).
предок(_X, _Y) :- запись('$work/абсолютный.txt'), родитель(_X, _Y).
предок(_X, _Y) :- запись('LST:'), родитель(_X, _Y)." > "$work/class/05-writes.pro"
head -c 3000 /dev/urandom > "$work/class/06-hostile.pro"
printf '\0\377\r\r\n(((([[[[%s' "$(head -c 600 /dev/zero | tr '\0' '(')" >> "$work/class/06-hostile.pro"
: > "$work/class/07-empty.pro"
printf '%s\n%s\n' "$facts" 'предок(_X, _Y) :- предок(_Z, _Y), родитель(_X, _Z).' > "$work/class/08-left.pro"
# The good program again as the environment saves it: CP866 with CR LF.
iconv -f UTF-8 -t CP866 "$work/class/01-good.pro" | sed 's/$/\r/' > "$work/class/09-cp866.pro"
printf '%s\n%s\n' "$facts" 'предок(_X, _Y) :- родитель(_X, _Y).
предок(_X, _Y) :- родитель(_X, _Y).
предок(_X, _Y) :- родитель(_X, _Z), предок(_Z, _Y).' > "$work/class/10-twice.pro"
( cd "$work/class" && ls -lA --time-style=full-iso . ) > "$work/before"

cd "$work"
out=$(TMPDIR="$work/tmp" "$korventa" --check ancestors.txt class --csv="$work/class.csv" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "status $status, not 1"
line() { printf '%s\n' "$out" | grep -F -- "$1" || fail "no line for $1 in:
$out"; }
printf '%s\n' "$out" | head -n 1 | grep -qx 'Упражнение: Предки, 3 теста, 4 балла' || fail "header: $out"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 12 ] || fail "not a line a program: $out"
line 'class/01-good.pro' | grep -q ' 1  2  1  *4/4$' || fail "good: $out"
line 'class/02-few.pro' | grep -q ' 1  0  1  *2/4$' || fail "few: $out"
line 'class/03-endless.pro' | grep -q ' 0  0  0  *0/4$' || fail "endless: $out"
line 'class/04-syntax.pro' | grep -q 'не загружена: ошибка 50 в строке 3' || fail "syntax: $out"
# Its own folder it may write to; above it, at an absolute path and to the printer it may
# not: those writes end its queries in error 110.
line 'class/05-writes.pro' | grep -q ' 1  0  0  *1/4$' || fail "writes: $out"
line 'class/06-hostile.pro' | grep -q '0/4  не загружена' || fail "hostile: $out"
line 'class/07-empty.pro' | grep -q ' 0  0  0  *0/4$' || fail "empty: $out"
line 'class/08-left.pro' | grep -q ' 0  0  0  *0/4$' || fail "left recursion: $out"
line 'class/09-cp866.pro' | grep -q ' 1  2  1  *4/4$' || fail "cp866: $out"
line 'class/10-twice.pro' | grep -q ' 1  0  1  *2/4$' || fail "twice: $out"
[ "$(wc -l < "$work/class.csv")" -eq 11 ] || fail "csv: $(cat "$work/class.csv")"
head -n 1 "$work/class.csv" | grep -q '^Программа,1,2,3,Итого,Из,Примечание' || fail "csv header"
( cd "$work/class" && ls -lA --time-style=full-iso . ) > "$work/after"
cmp -s "$work/before" "$work/after" || fail "the class folder changed: $(diff "$work/before" "$work/after")"
[ -z "$(ls -A "$work/tmp")" ] || fail "left in the temporary folder: $(ls -A "$work/tmp")"
[ ! -e "$work/наверх.txt" ] && [ ! -e "$work/абсолютный.txt" ] || fail "a program wrote outside its folder"
[ ! -e "$work/LST.TXT" ] && [ ! -e "$work/class/LST.TXT" ] || fail "a program printed"

# The same report on every run.
again=$(TMPDIR="$work/tmp" "$korventa" --check ancestors.txt class 2>&1)
[ "$again" = "$out" ] || fail "a second run differs"
# The endless program's own report names the budget.
"$korventa" --check --grade ancestors.txt class/03-endless.pro | grep -q 'нет ответа за 50000 шагов' ||
    fail "the endless program is not reported as out of budget"
echo "class: ten programs graded, nothing left behind"
