#!/usr/bin/env bash
# Files in a real terminal: a name with Russian letters and a blank typed into Save As, the
# question before an existing file (found whatever its case) is written over, and the copy of
# a changed text that Ctrl-C at the prompt kept, offered back at the next start and put into
# the file by F2.
# Usage: files.sh KORVENTA
set -u
korventa=$(realpath "$1")
socket="korventa-e2e-files-$$"
. "$(dirname "$0")/tmux.sh"

cd "$work" || exit 1
printf 'hanoi.\r\n' > HANOI.PRO
start() {
    T kill-session -t e2e 2>/dev/null
    T new-session -d -s e2e -x 80 -y 25 -e LANG=C.UTF-8 -e TERM=xterm-256color -e HOME="$work" \
        "'$korventa' $1; echo EXIT=\$?; sleep 60"
    T set -s escape-time 0
}

start NEWFILE.PRO
wait_for "Редактируется: NEWFILE.PRO" 10
text "abc(1)."
# Esc, Файл, Сохранить Как, "hanoi.pro": the question, answered with Enter (Нет).
keys 1b
wait_for "Файл"
text "ФК"
wait_for "Запись : Введите имя файла"
text "hanoi.pro"
keys 0d
wait_for "существует. Стереть его ?"
keys 0d
sleep 0.3
[ "$(cat HANOI.PRO)" = "$(printf 'hanoi.\r\n')" ] || fail "HANOI.PRO was written over"

# Save As "мой род.pro": the name reaches the disk in UTF-8.
text "ФК"
wait_for "Запись : Введите имя файла"
text "мой род.pro"
keys 0d
sleep 0.5
[ "$(cat 'мой род.pro')" = "$(printf 'abc(1).\r\n')" ] || fail "the Russian name was not saved"

# A change, then F9 and Ctrl-C at the prompt: the program ends and keeps the text aside.
keys 1b
wait_for "Редактируется: мой род.pro"
keys 1b 5b 48
text "x"
keys 1b 5b 32 30 7e
wait_for "?-"
keys 03
wait_for "EXIT=0"
[ -e "мой род.pro.save" ] || fail "no copy was kept: $(ls -A)"

# The next start offers it; Открыть gives its text under the file's name, F2 saves and the
# copy goes.
sleep 1.1  # so that the copy is plainly newer than nothing else written since
start "'мой род.pro'"
wait_for "Сохранён изменённый текст:" 10
text "О"
wait_for "│xabc(1)."
keys 1b 4f 51
sleep 0.5
[ "$(cat 'мой род.pro')" = "$(printf 'xabc(1).\r\n')" ] || fail "F2 did not write the kept text"
[ -e "мой род.pro.save" ] && fail "the copy stayed after the save"
keys 1b 78
wait_for "EXIT=0"
echo "e2e files: passed"
