#!/usr/bin/env bash
# The program check in a real terminal (tmux): F9 on a program with mistakes opens the list of
# warnings over the editor; Down and Enter put the cursor on the chosen warning's line; F9 in
# the list runs the program all the same; with the warnings off in Опции, F9 runs at once.
# Usage: warnings.sh KORVENTA
set -u
korventa=$(realpath "$1")
socket="korventa-e2e-warnings-$$"
. "$(dirname "$0")/tmux.sh"

cd "$work" || exit 1
printf '%s\r\n' 'член(_X, [_X|_]).' 'член(_X, [_|_Хвост]) :- член(_X, _Хв).' \
    'привет :- writ(мир), ПС.' | iconv -f UTF-8 -t CP866 > W.PRO
T new-session -d -s e2e -x 80 -y 25 -e LANG=C.UTF-8 -e TERM=xterm-256color -e HOME="$work" \
    "'$korventa' W.PRO; echo EXIT=\$?; sleep 60"
T set -s escape-time 0
wait_for "Редактируется: W.PRO" 10

# F9: the list, each warning with its line as the editor counts them.
keys 1b 5b 32 30 7e
wait_for "Предупреждения: 3"
wait_for "1: Переменная _Хвост встречается в клозе один раз"
wait_for "2: Нет правила или факта с именем writ. Может быть, имелось в виду"
wait_for "      write?"
wait_for "Enter - к строке   F9 - запустить программу   Esc - в редактор"
# Down to the third, Enter: the editor at writ, line 2, column 10 (shown from 1).
keys 1b 5b 42
keys 1b 5b 42
keys 0d
wait_for "═ 2:11 "
pane | grep -qF "Предупреждения:" && fail "the list stayed on the screen"

# F9 again, and F9 in the list: the run goes on, and error 115 names the near built-in.
keys 1b 5b 32 30 7e
wait_for "Предупреждения: 3"
keys 1b 5b 32 30 7e
wait_for "F10 - Возврат в редактор"
text "привет."
keys 0d
wait_for "Может быть, имелось в виду write?"
keys 1b 5b 32 31 7e  # F10
wait_for "Редактируется: W.PRO"

# Опции: the warnings off (fifth item, then Ok), back to the editor; F9 runs without the list.
keys 1b
wait_for "Отладка"
keys 1b 5b 43 1b 5b 43 1b 5b 43 1b 5b 43 1b 5b 43 1b 5b 43 0d
wait_for "│ Предупреждения  X    │"
keys 1b 5b 42 1b 5b 42 1b 5b 42 1b 5b 42 0d
wait_for "│ Предупреждения       │"
keys 1b 5b 42 0d
wait_for "Файл Редактор Поиск"
keys 1b  # from the menu bar into the editor
wait_for "Редактируется: W.PRO"
keys 1b 5b 32 30 7e
wait_for "F10 - Возврат в редактор"
pane | grep -qF "Предупреждения:" && fail "the list was shown with the warnings off"
keys 1b 5b 32 31 7e
wait_for "Редактируется: W.PRO"
keys 1b 78
wait_for "EXIT=0"
echo "e2e warnings: passed"
