=== program
% terms no program should build, and numbers beyond every range
n(0). n(1). n(2). n(3). n(4). n(5). n(6). n(7). n(8). n(9).
=== keys
?- _X = f(_X), _Y = f(_Y), _X = _Y.
?- _X = f(_X), assert(p(_X)).
?- _X = 1E400.
?- _X is 1.0E38 * 10.0, write(_X), nl.

?- _X is exp(1000.0), write(_X), nl, _Y is trunc(_X), write(_Y), nl, _X > 1.0.

?- _X is exp(1000.0) - exp(1000.0), _Y is round(_X), write(_Y), nl, _X < 0.0.
?- n(_), n(_), n(_), n(_), assert(f(a)), fail.
?- write(after), nl.
=== args
--stop-after=20000000
=== expected
?-?- _X = f(_X), _Y = f(_Y), _X = _Y.

    Ошибка  199

Переполнение аппаратного стека вызовов процедур


?-?- _X = f(_X), assert(p(_X)).

    Ошибка  311

Переполнение массива распределения динамической памяти


?-?- _X = 1E400.

    Ошибка  50

Синтаксическая ошибка


?-?- _X is 1.0E38 * 10.0, write(_X), nl.
999999999999999939709166371603178586112.0000

      _X = 999999999999999939709166371603178586112.0000

3 логических выводов
<CR>?-?- _X is exp(1000.0), write(_X), nl, _Y is trunc(_X), write(_Y), nl, _X > 1.0.
             inf
0

      _X =              inf
      _Y = 0

7 логических выводов
<CR>?-?- _X is exp(1000.0) - exp(1000.0), _Y is round(_X), write(_Y), nl, _X < 0.0.
0

Нет
?-?- n(_), n(_), n(_), n(_), assert(f(a)), fail.

    Ошибка  311

Переполнение массива распределения динамической памяти


?-?- write(after), nl.

    Ошибка  311

Переполнение массива распределения динамической памяти


?-
