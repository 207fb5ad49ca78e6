=== program
p :- q, r.
q.
r.
=== keys
?- spy q, trace, p.




?- spy(f(x)).
=== expected
?-?- spy q, trace, p.
q
********
   (2)ВЫЗ : q
   (2)ВЫХ : q

 Да
5 логических выводов
?-

?- spy(f(x)).

    Ошибка  141

Аргумент операции SPY (NOSPY) должен быть атомом


?-
