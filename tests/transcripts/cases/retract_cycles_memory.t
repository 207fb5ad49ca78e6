=== program
% a million assert/retract cycles: the records, the head code and the nodes of the removed
% clauses are reused, so that a small heap is enough
dg(0). dg(1). dg(2). dg(3). dg(4). dg(5). dg(6). dg(7). dg(8). dg(9).
cycles :- dg(_), dg(_), dg(_), dg(_), dg(_), dg(_),
    assert(c(1, f(a))), asserta(d([x, y], "text")), retract(c(1, _)), retract(d(_, _)), fail.
cycles.
=== args
--memory=3
=== keys
?- cycles.
?- c(_X, _Y).
=== expected
?-?- cycles.

 Да
6111112 логических выводов
?-?- c(_X, _Y).


подцель     c(#,#)

    Ошибка  115

Нет правила или факта с таким именем


?-
