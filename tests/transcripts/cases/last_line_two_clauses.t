=== program
% both clauses of the last line are kept
a. b.
=== keys
?- a, b.
?- b.
=== expected
?-?- a, b.

 Да
2 логических выводов
?-?- b.

 Да
1 логических выводов
?-
