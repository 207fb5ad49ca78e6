=== program
% a device is no file to write to: tell refuses it at once, without asking whether to erase it
=== link out.txt
/dev/full
=== keys
?- tell('out.txt'), write(hello), nl, told.
?- write(back), nl.
?- tell('out.txt'), put([72, 105]), tell('x.txt').
=== expected
?-?- tell('out.txt'), write(hello), nl, told.

    Ошибка  110

Ошибка в системе


?-?- write(back), nl.
back

 Да
2 логических выводов
?-?- tell('out.txt'), put([72, 105]), tell('x.txt').

    Ошибка  110

Ошибка в системе


?-
