=== program
% a comment after the dot of the last clause leaves no clause unfinished
a.
?- consult('lib.pro'), b, write(yes), nl. %% примечание
c. d. %% и здесь примечание
e. %% примечание
=== file lib.pro
b. %% примечание
=== keys
?- a, c, d, e. %% примечание
?- write(next), nl.
=== expected
yes


4 логических выводов
?-?- a, c, d, e. %% примечание

 Да
4 логических выводов
?-?- write(next), nl.
next

 Да
2 логических выводов
?-
