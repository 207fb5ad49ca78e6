#!/usr/bin/env bash
# The search tree's window in a real terminal (tmux): F7 at the prompt shows the last query's
# tree with its box lines, Enter folds a branch and unfolds it, Esc brings the query screen
# back; F7 at a tracer's pause shows the tree so far with the pause's goal chosen, and the pause
# goes on; Окно in the menu bar shows the last run's tree.
# Usage: searchtree.sh KORVENTA
set -u
korventa=$(realpath "$1")
socket="korventa-e2e-searchtree-$$"
. "$(dirname "$0")/tmux.sh"

printf 'p :- a(_X), !, b(_X).\r\np :- c.\r\na(1).\r\na(2).\r\nb(_Y) :- _Y > 1.\r\nc.\r\n' > "$work/T.PRO"
cd "$work" || exit 1
T new-session -d -s e2e -x 80 -y 25 -e LANG=C.UTF-8 -e TERM=xterm-256color -e HOME="$work" \
    -e KORVENTA_GRAPHICS=none "'$korventa' T.PRO; echo EXIT=\$?; sleep 60"
T set -s escape-time 0
f7() { keys 1b 5b 31 38 7e; }

wait_for "Редактируется: T.PRO" 10
keys 1b 5b 32 30 7e  # F9
wait_for "?-"
text "p."; keys 0d
wait_for "Нет"
f7
wait_for "Дерево поиска"
wait_for "└─клауза 2: отсечено ! [3]"
pane | grep -qF "├─[1] p: неудача" || fail "the goal of the query is not drawn"
pane | grep -qF "│ │ └─клауза 2: отсечено ! [3]" || fail "the clause the cut took is not drawn"
keys 1b 5b 42; sleep 0.3  # Down to [1] p
keys 0d        # Enter: folded
wait_for "├+[1] p: неудача"
pane | grep -qF "[2] a(_X)" && fail "a folded branch still shows its goals"
keys 0d        # unfolded again
wait_for "[2] a(_X): успех"
keys 1b        # Esc
wait_for "?-p."
pane | grep -qF "Дерево поиска" && fail "Esc left the window on the screen"

# At a tracer's pause: the tree so far, then the pause goes on.
text "ТРАС, a(_Z)."; keys 0d
wait_for "ВЫЗ : a(#)"
f7
wait_for "запрос идёт"
wait_for "[2] a(_Z)"
keys 1b
wait_for "ВЫЗ : a(#)"
pane | grep -qF "запрос идёт" && fail "the window stayed at the pause"
keys 0d
wait_for "ВЫХ : a(1)"
keys 1b 5b 32 31 7e  # F10 at the pause: back in the editor
wait_for "Редактируется: T.PRO"

# Окно in the menu bar: the last run's tree.
keys 1b; sleep 0.3
text "к"
wait_for "Дерево поиска   F7"
keys 0d
wait_for "Дерево поиска"
wait_for "прервано"
keys 1b
wait_for "Выход Подсказка"
for ((i = 0; i < 100; i++)); do pane | grep -qF "Дерево поиска" || break; sleep 0.05; done
pane | grep -qF "Дерево поиска" && fail "Esc left the window over the editor"
keys 1b; sleep 0.3  # the menu bar: back to the editor
keys 1b 78  # Alt-X
wait_for "EXIT=0"
echo "e2e search tree: passed"
