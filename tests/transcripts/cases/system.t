=== program
true.
rnd(0).
rnd(_N) :- random(_R), _R >= 0, _R =< 32759, _M is _N - 1, rnd(_M).
quick :- settime, gettime(_T), _T >= 0.0, _T < 100.0.
stopper :- write(before), nl, stop, write(after), nl.
=== keys
?- rnd(200).
?- quick.
?- gettime(5).
?- random(1).
?- stopper.
?- quit.
?- stopper, write(never).
=== expected
?-?- rnd(200).

 Да
1201 логических выводов
?-?- quick.

 Да
5 логических выводов
?-?- gettime(5).


подцель     gettime(5)

    Ошибка  101

Некорректные аргументы встроенного предиката


?-?- random(1).


подцель     random(1)

    Ошибка  101

Некорректные аргументы встроенного предиката


?-?- stopper.
before
?-?- quit.
?-?- stopper, write(never).
before
?-
