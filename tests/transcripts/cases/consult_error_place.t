=== program
% an error in a consulted file is placed on the line where the reader met it, though the
% clause's dot stands lines later, and the clauses after it are said not to be loaded
=== file lib.pro
a(1).
% a comment line counts as a line of the file
b(1) :- a(1)
    a(2),
    a(3).
d(1).
=== keys
?- consult(lib).
?- a(_X), write(_X), nl, fail.
=== expected
?-?- consult(lib).

    Ошибка  50

Синтаксическая ошибка

Файл lib.PRO, строка 3 (с 0): остаток файла не загружен.

?-?- a(_X), write(_X), nl, fail.
1

Нет
?-
