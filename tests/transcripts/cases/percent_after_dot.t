=== program
% after a clause's dot a single % begins a comment to the line's end, wherever the clause is;
% inside a clause it is still no comment
a. % примечание
?- consult('lib.pro'), b, c2, write(yes), nl. % примечание
c. d. % и здесь примечание
e. % последняя строка
=== file lib.pro
b. % примечание
c2. % последняя строка файла
=== keys
?- a, c, d, e. % примечание
?- write(x % y).
=== expected
yes


5 логических выводов
?-?- a, c, d, e. % примечание

 Да
4 логических выводов
?-?- write(x % y).

    Ошибка  2

Нераспознанный символ


?-
