=== comment
The tracer turned on after the cuts of clauses whose bodies open with tests: the goals they
proved are shown failing, one level after another, before the next clause is tried.
=== program
t(_X) :- _X > 0, !, u(_X).
t(_).
u(_X) :- _X > 5, !, trace, fail.
u(_X) :- w(_X).
w(1).
w(2).
v(_Y) :- t(7).
v(_Y) :- _Y = done.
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
?- v(_Y).
=== expected
?-?- v(_Y).
      (4)ВЫЗ : fail()
      (4)НЕУД: fail()
    (3)НЕУД: u(7)
  (2)НЕУД: t(7)
 (1)ПОВТ: v(#)
  (2)ВЫЗ : # =  done
 (1)ВЫХ : v(done)

      _Y = done

11 логических выводов

Нет
?-
