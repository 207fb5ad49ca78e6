=== program
p(1). p(2).
?- p(_X), write(_X), nl, fail.
?- p(_X).
q.
=== keys
x
?- q.
=== expected
1
2

Нет

      _X = 1

1 логических выводов
x?-
?- q.

 Да
1 логических выводов
?-
