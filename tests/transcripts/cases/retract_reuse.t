=== program
% removed clauses still held by a goal while removed clauses around them are reused
dg(0). dg(1). dg(2). dg(3). dg(4). dg(5). dg(6). dg(7). dg(8). dg(9).
churn :- dg(_), assert(q(1, [a])), retract(q(1, _)), fail.
churn.
p(1). p(2).
walk :- p(_X), retract(p(_X)), churn, write(_X), nl, fail.
walk.
s(1). s(2).
t :- s(_X), write(_X), nl, _X = 1, assert(s(3)), retract(s(2)), retract(s(3)), churn, fail.
t.
=== keys
?- walk.
?- t.
?- s(_X), write(_X), nl, fail.
?- churn, q(_A, _B).
=== expected
?-?- walk.
1
2

 Да
96 логических выводов
?-?- t.
1
2
3

 Да
60 логических выводов
?-?- s(_X), write(_X), nl, fail.
1

Нет
?-?- churn, q(_A, _B).


подцель     q(#,#)

    Ошибка  115

Нет правила или факта с таким именем


?-
