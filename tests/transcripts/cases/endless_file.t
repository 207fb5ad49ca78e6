=== program
% a file that never ends a line: its reading stops at the bound of a program file, and says so
=== keys
?- consult('/dev/./zero').
?- write(never).
=== expected
?-?- consult('/dev/./zero').

Текст урезан: файл длиннее 11725 Кбайт, прочитано только начало
Урезано длинных строк: 1 (до 255 символов, в комментарии до 80)

    Ошибка  160

Нет точки в конце программы

Файл /dev/./zero, строка 0 (с 0): остаток файла не загружен.

?-?- write(never).
never
 Да
1 логических выводов
?-
