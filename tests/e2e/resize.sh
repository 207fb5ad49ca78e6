#!/usr/bin/env bash
# The environment in a terminal made smaller than 80 x 25: the notice is shown, and keys typed
# meanwhile wait for the size to come back instead of changing the text unseen.
# Usage: resize.sh KORVENTA
set -u
korventa=$(realpath "$1")
socket="korventa-e2e-resize-$$"
. "$(dirname "$0")/tmux.sh"

cd "$work" || exit 1
printf 'a.\r\n' > P.PRO
T new-session -d -s e2e -x 80 -y 25 -e LANG=C.UTF-8 -e TERM=xterm-256color -e HOME="$work" \
    "'$korventa' P.PRO; echo EXIT=\$?; sleep 60"
T set -s escape-time 0
T set -g window-size manual
wait_for "Редактируется: P.PRO" 10

T resize-window -t e2e -x 60 -y 20
wait_for "Нужно окно 80×25, сейчас 60×20"
keys 71 1b 4f 51  # q, F2: typed where the text cannot be seen
sleep 0.5
[ "$(cat P.PRO)" = "$(printf 'a.\r\n')" ] || fail "keys changed the text while it could not be seen"

T resize-window -t e2e -x 80 -y 25
wait_for "│qa."
sleep 0.3
[ "$(cat P.PRO)" = "$(printf 'qa.\r\n')" ] || fail "the held keys were lost"
keys 1b 78
wait_for "EXIT=0"
echo "e2e resize: passed"
