=== comment
Clauses whose bodies open with tests and a cut, the tracer turned on after their cuts: every
port of the goals they proved is shown as they fail, after an answer.
=== program
q(_Z) :- _Z = 1, !, r(_Z).
q(2).
r(_Z) :- integer(_Z), _Z < 3, !, trace.
r(_).
s(_A) :- !, _A = neck.
s(other).
k(_N, _N) :- _N =< 0, !.
k(_N, _M) :- _N1 is _N - 1, k(_N1, _M).
=== args
--all
=== keys
?- k(3, _M).
?- q(_Z), s(_A), k(2, _M).

























=== expected
?-?- k(3, _M).

      _M = 0

15 логических выводов

Нет
?-?- q(_Z), s(_A), k(2, _M).
   (2)ВЫХ : r(1)
 (1)ВЫХ : q(1)
 (1)ВЫЗ : s(#)
   (2)ВЫЗ : '!'
   (2)ВЫЗ : # =  neck
 (1)ВЫХ : s(neck)
 (1)ВЫЗ : k(2,#)
   (2)ВЫЗ : 2 =<  0
   (2)НЕУД: 2 =<  0
 (1)ПОВТ: k(2,#)
   (2)ВЫЗ : is(#,(2 -  1))
   (2)ВЫЗ : k(1,#)
     (3)ВЫЗ : 1 =<  0
     (3)НЕУД: 1 =<  0
   (2)ПОВТ: k(1,#)
     (3)ВЫЗ : is(#,(1 -  1))
     (3)ВЫЗ : k(0,#)
       (4)ВЫЗ : 0 =<  0
       (4)ВЫЗ : '!'
     (3)ВЫХ : k(0,0)
 (1)ВЫХ : k(2,0)

      _Z = 1
      _A = neck
      _M = 0

22 логических выводов
     (3)НЕУД: k(0,0)
 (1)НЕУД: s(#)
   (2)НЕУД: r(1)
 (1)НЕУД: q(#)

Нет
?-
