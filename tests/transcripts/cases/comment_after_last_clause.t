=== program
% a comment after the dot of the last clause leaves no clause unfinished
a.
?- consult('lib.pro'), b, write(yes), nl. %% примечание
c. d. %% и здесь примечание
e. %% примечание
   %% a line of blanks and a comment after the last clause holds no clause either
=== file lib.pro
b. %% примечание
  %% последняя строка: только примечание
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
