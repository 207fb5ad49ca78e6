=== program
% A program without mistakes gets no warning: comment lines, %% comments, quoted atoms,
% strings, operators defined by a query, clauses asserted at run time, goals called
% through ВЫП and НЕ, and variables meant to be met once.
$ A line that the markers make a comment: Big X.
?- op(700, xfx, '=> ').
правило(a => b).  %% a comment with X and writ(Y)
вывод(_X => _Y) :- правило(_X => _Y), ВЫВОД(_Y), ПС.
привет :- ВЫВОД('Hello, World'), ВЫВОД(" X "), ПС.
первый([_Г|_], _Г).
длина([], 0).
длина([_|_Хвост], _N) :- длина(_Хвост, _M), _N is _M + 1.
запомни(_X) :- ДОБ((знаю(_X) :- ВЫВОД(_X))).
узнай :- знаю(x), ПС.
проверка(_С) :- НЕ(длина(_С, 0)), ВЫП(первый(_С, __Первый)), not(fail).
?- привет, вывод(a => _Что), запомни(x), ВЫП(узнай), проверка([1]).
=== args
--warnings
=== stderr
=== expected

 Да
1 логических выводов
Hello, World[32,88,32]
b
x

    _Что = b

30 логических выводов
