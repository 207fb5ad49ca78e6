=== utf8program
% written by another editor of this machine: UTF-8 with plain line ends, read as the text it spells
мир(1).
?- мир(_X), write(_X), nl.
=== keys
x
=== expected
1

      _X = 1

3 логических выводов
x?-
