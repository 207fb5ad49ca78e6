#!/usr/bin/env bash
# The query screen in a real terminal (tmux), with graphics shown nowhere: text after graphics
# mode goes on below the earlier lines, the key that accepts an answer begins the next query,
# and PgUp at the prompt looks back over output that scrolled away (PgDn and any other key
# come back).
# Usage: runscreen.sh KORVENTA
set -u
korventa=$(realpath "$1")
socket="korventa-e2e-runscreen-$$"
. "$(dirname "$0")/tmux.sh"

printf 'p(1).\r\nl(0).\r\nl(_N) :- _N > 0, write(row(_N)), nl, _M is _N - 1, l(_M).\r\n' > "$work/G.PRO"
cd "$work" || exit 1
T new-session -d -s e2e -x 80 -y 25 -e LANG=C.UTF-8 -e TERM=xterm-256color -e HOME="$work" \
    -e KORVENTA_GRAPHICS=none "'$korventa' G.PRO; echo EXIT=\$?; sleep 60"
T set -s escape-time 0

wait_for "Редактируется: G.PRO" 10
keys 1b 5b 32 30 7e  # F9
wait_for "?-"
text "p(_X)."; keys 0d
wait_for "_X = 1"
keys 0d
text "ГРАФИКА, ТОЧКА(1,1,1)."; keys 0d
wait_for "Рисунок не показан"
text "ТЕКСТ."; keys 0d
sleep 0.3  # ТЕКСТ waits for its key; its prompt is in the picture, shown nowhere
keys 0d
text "p(_Y)."; keys 0d
wait_for "_Y = 1"
# In order, nothing written over: the first answer, the graphics query, the second answer.
order=$(pane | grep -n -e '_X = 1' -e '?-ГРАФИКА, ТОЧКА(1,1,1).' -e '?-ТЕКСТ.' -e '_Y = 1' | cut -d: -f1 | tr '\n' ' ')
[ "$(echo "$order" | wc -w)" -eq 4 ] || fail "a line was written over: rows $order"
[ "$(echo "$order" | tr ' ' '\n' | sed '/^$/d' | sort -n | tr '\n' ' ')" = "$order" ] || fail "rows out of order: $order"
pane | grep -qF "ОЧКА(1,1,1)." && pane | grep -F "_Y = 1" | grep -qF "ОЧКА" && fail "the answer ran into an old line"

# "l" accepts the answer and is the first letter of the next query.
text "l(30)."
wait_for "?-l(30)."
pane | grep -qF "l?-" && fail "the accepting key stood before the prompt"
keys 0d
wait_for "row(1)"
pane | grep -qF "?-ТЕКСТ." && fail "the output did not scroll"
keys 1b 5b 35 7e  # PgUp
wait_for "?-ТЕКСТ."
pane | grep -qx "row(1)" && fail "PgUp left the last rows in sight"
pane | head -1 | grep -qF "F10 - Возврат в редактор" || fail "the status row went"
keys 1b 5b 36 7e  # PgDn
wait_for "row(1)"
pane | grep -qF "?-ТЕКСТ." && fail "PgDn did not come back"
keys 1b 5b 35 7e  # PgUp, then a letter: back, and typed at the prompt
wait_for "?-ТЕКСТ."
text "z"
wait_for "?-z"
pane | grep -qF "?-ТЕКСТ." && fail "a letter did not bring the last rows back"
keys 1b 5b 32 31 7e  # F10
wait_for "Редактируется: G.PRO"
keys 1b 78
wait_for "EXIT=0"
echo "e2e run screen: passed"
