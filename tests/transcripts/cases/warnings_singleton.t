=== program
% A variable met once is probably a misspelt one: _Хвост for _Х.
длина([], 0).
длина([_Г|_Х], _N) :- длина(_Хвост, _M), _N is _M + 1.
% _ and names beginning with __ are meant to be met once; a query asks for its variables.
первый([_Г|_], _Г).
есть(_Список) :- длина(_Список, __Длина).
?- первый([1, 2], _Что).
=== args
--warnings
=== stderr
PROG.PRO:3:8: предупреждение: Переменная _Г встречается в клозе один раз
PROG.PRO:3:11: предупреждение: Переменная _Х встречается в клозе один раз
PROG.PRO:3:29: предупреждение: Переменная _Хвост встречается в клозе один раз
=== expected

    _Что = 1

1 логических выводов
