=== program
% an error in a file consulted by a consulted file's query is shown once, where it occurred
=== file outer.pro
o(1).
?- consult(inner), write(never), nl.
o(2).
=== file inner.pro
i(1).
i(2 :- .
=== keys
?- consult(outer).
?- o(_X), write(_X), nl, fail.
=== expected
?-?- consult(outer).

    Ошибка  61

Ошибка в расстановке скобок

Файл inner.PRO, строка 1 (с 0): остаток файла не загружен.

?-?- o(_X), write(_X), nl, fail.
1

Нет
?-
