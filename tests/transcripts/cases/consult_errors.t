=== program
% a consulted file: comment lines, a clause after a dot, a stop that ends only its query, and
% an error in a query that ends the consult before the clauses after it
=== file errs.pro
$ in a consulted file $, &, @ and % begin comment lines
& e(9).
e(1).
e(2). ?- stop, write(never), nl.
?- write(after), nl.
?- _X is foo + 1.
e(3).
=== keys
?- consult(errs).
?- e(_X), write(_X), nl, fail.
=== expected
?-?- consult(errs).
after

 Да
2 логических выводов


подцель     is(#,(foo +  1))

    Ошибка  100

Недопустимое выражение

Файл errs.PRO, строка 5 (с 0): остаток файла не загружен.

?-?- e(_X), write(_X), nl, fail.
1
2

Нет
?-
