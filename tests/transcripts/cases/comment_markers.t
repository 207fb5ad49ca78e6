=== program
%p(0).
&p(1).
@p(2).
$p(3).
p(4).
=== args
--markers=5
=== keys
?- p(_X), write(_X), nl, fail.
=== expected
?-?- p(_X), write(_X), nl, fail.
1
3
4

Нет
?-
