#!/usr/bin/env bash
# A picture drawn by a program run with F9 in the environment, shown in the terminal as
# character cells: `korventa HOUSE.PRO`, F9. The picture must stay on the terminal while ТЕКСТ
# waits for its key, with the prompt readable as text below it; the key brings back the run's
# text screen in full. Skipped (77) where the build cannot show pictures in the terminal.
# Usage: graphics.sh KORVENTA EXAMPLES_DIR
set -u
korventa=$(realpath "$1")
examples=$(realpath "$2")
socket="korventa-e2e-graphics-$$"
wait_skip="Рисунок не показан"  # built without pictures in the terminal
. "$(dirname "$0")/tmux.sh"

cp "$examples/HOUSE.PRO" "$work/HOUSE.PRO"
cd "$work" || exit 1
T new-session -d -s e2e -x 80 -y 25 -e LANG=C.UTF-8 -e TERM=xterm-256color -e HOME="$work" \
    -e KORVENTA_GRAPHICS=symbols "'$korventa' HOUSE.PRO; echo EXIT=\$?; sleep 60"
T set -s escape-time 0

wait_for "Редактируется: HOUSE.PRO" 10
keys 1b 5b 32 30 7e  # F9
wait_for "Для возврата в текстовый режим нажмите любую клавишу"
# The picture stays: no text of the run's screen is drawn over it while the key is awaited.
sleep 0.5
pane | grep -qF "Для возврата в текстовый режим нажмите любую клавишу" || fail "the prompt went"
pane | grep -qF "F10 - Возврат в редактор" && fail "the run's status line was drawn over the picture"
[ "$(pane | grep -c '[▀▁▂▃▄▅▆▇█▌▍▎▏▐▔▕▖▗▘▝]')" -ge 10 ] || fail "no picture on the terminal"

# The key ends graphics mode: the run's screen comes back whole, status line and prompt.
keys 20
wait_for "F10 - Возврат в редактор"
wait_for "?-"
keys 1b 5b 32 31 7e  # F10
wait_for "Редактируется: HOUSE.PRO"
keys 1b 78
wait_for "EXIT=0"
echo "e2e graphics: passed"
