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
=== args
--all
=== keys
?- t(1).
?- v(_Y).







=== expected
?-?- t(1).

 Да
7 логических выводов
?-?- v(_Y).
       (4)ВЫЗ : fail
       (4)НЕУД: fail
     (3)НЕУД: u(7)
   (2)НЕУД: t(7)
 (1)ПОВТ: v(#)
   (2)ВЫЗ : # =  done
 (1)ВЫХ : v(done)

      _Y = done

11 логических выводов

Нет
?-
