=== program
% file names are found whatever the case a program writes them in
=== file Зоопарк.pro
лев(царь).
=== file Mixed.Pro
m(1).
=== keys
?- consult(зоопарк), лев(_X), write(_X), nl.

?- consult('MIXED.PRO'), m(_Y), write(_Y), nl.

?- tell(зоопарк), write(перезаписан), told.
y
?- tell(новый), write(x), told.
=== after Зоопарк.pro
'перезаписан'
=== after новый.PRO
'x'
=== expected
?-?- consult(зоопарк), лев(_X), write(_X), nl.
царь

      _X = царь

4 логических выводов
<CR>?-?- consult('MIXED.PRO'), m(_Y), write(_Y), nl.
1

      _Y = 1

4 логических выводов
<CR>?-?- tell(зоопарк), write(перезаписан), told.
*** файл зоопарк.PRO существует. стереть? (Y/N)
y

 Да
3 логических выводов
?-?- tell(новый), write(x), told.

 Да
3 логических выводов
?-
