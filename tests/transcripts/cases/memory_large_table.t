=== example TABLE.PRO
=== keys


?- f(1044).
=== args
--memory-model=large
=== expected
?-

?- f(1044).

 Да
1044 логических выводов
?-
