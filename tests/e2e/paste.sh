#!/usr/bin/env bash
# A paste in a real terminal (tmux, with the bracketed paste the program asks for): a whole
# example program pasted into a new text is saved byte for byte as the example, without the
# indentation that typed Enter keys would add; Ctrl-Z takes the paste back in one step and
# Ctrl-U makes it again; and once the program has ended the shell gets pastes unbracketed.
# Usage: paste.sh KORVENTA EXAMPLES_DIR
set -u
korventa=$(realpath "$1")
examples=$(realpath "$2")
socket="korventa-e2e-paste-$$"
. "$(dirname "$0")/tmux.sh"

cd "$work" || exit 1
# The clipboard holds the program as a desktop has it: UTF-8 with LF; tmux sends each LF as CR.
iconv -f CP866 -t UTF-8 "$examples/HOUSE.PRO" | tr -d '\r' | head -c -1 > clip.txt
T new-session -d -s e2e -x 80 -y 25 -e LANG=C.UTF-8 -e TERM=xterm-256color -e HOME="$work" \
    "'$korventa' NEW.PRO; echo EXIT=\$?; cat -v"
T set -s escape-time 0
wait_for "Редактируется: NEW.PRO" 10

T load-buffer -b house clip.txt
T paste-buffer -p -b house -t e2e
wait_for "│?- улица."
keys 1b 4f 51  # F2
for ((i = 0; i < 100; i++)); do
    cmp -s NEW.PRO "$examples/HOUSE.PRO" && break
    sleep 0.05
done
cmp -s NEW.PRO "$examples/HOUSE.PRO" || fail "the saved paste differs from the example: $(cmp NEW.PRO "$examples/HOUSE.PRO")"

keys 1a  # Ctrl-Z: the whole paste goes
wait_for "═ 0:1 [0]"
pane | grep -qF "улица" && fail "the paste was not taken back in one step"
keys 15  # Ctrl-U: and comes again, as saved
wait_for "│?- улица."

keys 1b 78  # Alt-X: the text is as saved, so no question
wait_for "EXIT=0"
T set-buffer -b probe "probe"
T paste-buffer -p -b probe -t e2e
wait_for "probe"
pane | grep -qF "[200~" && fail "bracketed paste stayed on after the end"
echo "e2e paste: passed"
