#!/usr/bin/env bash
# The environment in a real terminal (tmux), as a user meets it: start `korventa FAMILY.PRO`,
# add a clause at the end, save with F2, run with F9 past the warnings' list, answer a query with
# ";" until "Нет",
# go back with F10, look at the run's screen with Alt-F5, and leave with Alt-X. Checks the
# saved file and the screens captured on the way.
# Usage: session.sh KORVENTA EXAMPLES_DIR
set -u
korventa=$(realpath "$1")
examples=$(realpath "$2")
socket="korventa-e2e-$$"
. "$(dirname "$0")/tmux.sh"

cp "$examples/FAMILY.PRO" "$work/FAMILY.PRO"
cd "$work" || exit 1
T new-session -d -s e2e -x 80 -y 25 -e LANG=C.UTF-8 -e TERM=xterm-256color -e HOME="$work" \
    "'$korventa' FAMILY.PRO; echo EXIT=\$?; sleep 60"
T set -s escape-time 0

wait_for "-- KORVENTA v1.1 -- Учебная система логического программирования" 5
wait_for "Редактируется: FAMILY.PRO" 10
wait_for "F1 Подсказка F2 Сохранить F3 Загрузить F4 Поиск F9 Запуск <ESC> Главное Меню"

# A new clause after the last line: Ctrl-PgDn, Enter, the clause; then F2.
keys 1b 5b 36 3b 35 7e
keys 0d
text "мать(анна, ольга)."
wait_for "│мать(анна, ольга)."
keys 1b 4f 51
sleep 0.3
grep -q "$(printf 'мать(анна, ольга).\r' | iconv -f UTF-8 -t CP866)" FAMILY.PRO ||
    fail "the clause is not in the saved file (CP866, CR LF)"
[ "$(ls -A | wc -l)" -eq 1 ] || fail "files beside the program: $(ls -A)"

# F9: the program's warnings first (the clause added splits those of мать/2); F9 again runs it.
# Then the query screen; a query answered with ";" to the end.
keys 1b 5b 32 30 7e
wait_for "Клозы мать/2 разделены клозами других предикатов"
keys 1b 5b 32 30 7e
wait_for "; - Альтернативные решения F10 - Возврат в редактор Ctrl-C - Выход из системы"
wait_for "?-"
text "мать(анна, _X)."
keys 0d
wait_for "_X = ольга"
keys 3b
wait_for "Нет"
T capture-pane -p -t e2e > run.txt

# F10: the editor again, the text unchanged; Alt-F5 shows the run's screen until a key.
keys 1b 5b 32 31 7e
wait_for "Редактируется: FAMILY.PRO"
wait_for "│мать(анна, ольга)."
keys 1b 5b 31 35 3b 33 7e
wait_for "_X = ольга"
keys 20
wait_for "Редактируется: FAMILY.PRO"

# Alt-X: saved, so no question; the program ends with 0 and the terminal is given back.
keys 1b 78
wait_for "EXIT=0"
T capture-pane -p -t e2e | grep -q "Редактируется" && fail "the editor's screen stayed on the terminal"
grep -q "_X = ольга" run.txt || fail "the answer was not on the run's screen"
[ -e "FAMILY.PRO.save" ] && fail "a rescue file appeared after a normal end"
echo "e2e session: passed"
