#!/usr/bin/env bash
# An exercise in a real terminal (tmux): `korventa EXERCISE` shows the task and makes the
# student's program from the starter; F8 checks it and shows the report; Enter on a failed
# test starts a run with its query on the query line; Проверить in the Запуск menu checks the
# mended program; an endless check is abandoned with Esc and leaves no child behind.
# Usage: exercise.sh KORVENTA EXERCISES
set -u
korventa=$(realpath "$1")
exercises=$(realpath "$2")
socket="korventa-e2e-exercise-$$"
. "$(dirname "$0")/tmux.sh"

cd "$work" || exit 1
cp "$exercises/03-ancestors/ancestors.txt" .
# A query that runs for minutes: a billion ways to fail, none of them deeper than nine calls.
printf '%s\n' 'название: Цикл' 'шаги: 1000000000' 'время: 60' '== заготовка' \
    'ц(0). ц(1). ц(2). ц(3). ц(4). ц(5). ц(6). ц(7). ц(8). ц(9).' \
    'п :- ц(_A), ц(_B), ц(_C), ц(_D), ц(_E), ц(_F), ц(_G), ц(_H), ц(_I), ЛОЖЬ.' \
    '== тест' 'запрос: п.' 'нет' > loop.txt
T new-session -d -s e2e -x 80 -y 25 -e LANG=C.UTF-8 -e TERM=xterm-256color -e HOME="$work" \
    "'$korventa' ancestors.txt; echo EXIT=\$?; sleep 60"
T set -s escape-time 0
wait_for "Задание: Рекурсия: предки" 10
wait_for "Программа: ancestors.pro"
[ -f ancestors.pro ] || fail "the student's program was not made"
grep -q 'родитель(боб, лиз).' ancestors.pro || fail "the program is not the starter"
keys 09  # Tab: the task in English
wait_for "Given the facts"
# Each lone Esc is let stand before the next key: bytes after it at once would make one key.
esc() { keys 1b; sleep 0.3; }
esc

# F8 on the starter: every visible test fails, the hidden one is not run.
keys 1b 5b 31 39 7e
wait_for "Проверка: Рекурсия: предки" 15
wait_for "Решено 0 из 3 тестов, 0 из 4 баллов"
wait_for "Скрытых тестов: 1 (их проверит преподаватель)"
wait_for "Тест потомки Тома: ошибка 115"
# Down to the second test, Enter: a run with its query typed; Enter answers it.
keys 1b 5b 42 0d
wait_for "?-предок(том, _П)."
keys 0d
wait_for "Ошибка  115"
keys 1b 5b 32 31 7e  # F10
wait_for "Редактируется: ancestors.pro"
sleep 0.3

# The rule at the end of the text; Запуск, Проверить: every visible test passes.
keys 1b 5b 36 3b 35 7e  # Ctrl-PgDn
keys 0d
text "предок(_X, _Y) :- родитель(_X, _Y)."
keys 0d
text "предок(_X, _Y) :- родитель(_X, _Z), предок(_Z, _Y)."
esc
wait_for "Файл Редактор Поиск"
text "З"
wait_for "Проверить"
text "П"
wait_for "Решено 3 из 3 тестов, 4 из 4 баллов" 15
wait_for "Тест родитель - предок: пройден"
esc
keys 1b 4f 50  # F1: the task again
wait_for "Задание: Recursion: ancestors"
esc
keys 1b 4f 51  # F2: the program saved
wait_for "Редактируется: ancestors.pro"
sleep 0.3
grep -q 'предок(_Z, _Y).' ancestors.pro || fail "the mended program was not saved"

# Another exercise from the file list; its check never ends by itself: Esc abandons it.
keys 1b 4f 52  # F3
wait_for "Чтение : Введите имя файла"
text "loop.txt"
keys 0d
wait_for "Задание: Цикл"
esc
wait_for "Редактируется: loop.pro"
keys 1b 5b 31 39 7e
wait_for "Проверка программы"
pid=$(pgrep -P "$(T display -p -t e2e '#{pane_pid}')" -x korventa)
[ -n "$pid" ] || fail "no korventa process"
for ((i = 0; i < 100; i++)); do [ -n "$(pgrep -P "$pid")" ] && break; sleep 0.05; done
[ -n "$(pgrep -P "$pid")" ] || fail "the check runs in no child"
esc
wait_for "Редактируется: loop.pro"
pane | grep -qF "Проверка программы" && fail "the box stayed after Esc"
for ((i = 0; i < 100; i++)); do [ -z "$(pgrep -P "$pid")" ] && break; sleep 0.05; done
[ -z "$(pgrep -P "$pid")" ] || fail "the abandoned check left a child"
sleep 0.3

keys 1b 78  # Alt-X
wait_for "EXIT=0"
echo "e2e exercise: passed"
