=== program
% text written to a file that takes none: the close that fails is an error, not a success
=== link out.txt
/dev/full
=== keys
?- tell('out.txt'), write(hello), nl, told.
Y
?- write(back), nl.
?- tell('out.txt'), write(hello), tell(user).
Y
?- tell('out.txt'), put([72, 105]), tell('x.txt').
Y
=== expected
?-?- tell('out.txt'), write(hello), nl, told.
*** файл out.txt существует. стереть? (Y/N)
Y

    Ошибка  110

Ошибка в системе


?-?- write(back), nl.
back

 Да
2 логических выводов
?-?- tell('out.txt'), write(hello), tell(user).
*** файл out.txt существует. стереть? (Y/N)
Y

    Ошибка  110

Ошибка в системе


?-?- tell('out.txt'), put([72, 105]), tell('x.txt').
*** файл out.txt существует. стереть? (Y/N)
Y

    Ошибка  110

Ошибка в системе


?-
