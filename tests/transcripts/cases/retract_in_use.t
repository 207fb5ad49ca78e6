=== program
% clauses removed while the query still walks them
p(1). p(2). p(3).
move :- p(_X), retract(p(_X)), assert(r(_X, [a, b, c])), write(_X), nl, fail.
move.
=== keys
?- move.
?- p(_X).
?- r(_X, _Y), write(_X - _Y), nl, fail.
?- assert(p(9)), p(_X), write(_X), nl.
=== expected
?-?- move.
1
2
3

 Да
20 логических выводов
?-?- p(_X).


подцель     p(#)

    Ошибка  115

Нет правила или факта с таким именем


?-?- r(_X, _Y), write(_X - _Y), nl, fail.
(1 -  [a,b,c])
(2 -  [a,b,c])
(3 -  [a,b,c])

Нет
?-?- assert(p(9)), p(_X), write(_X), nl.
9

      _X = 9

4 логических выводов
