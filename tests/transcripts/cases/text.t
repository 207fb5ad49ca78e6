=== program
=== keys
?- letter('1a2', 1), letter('_x', 1), letter('@Ж', 1).
?- letter('1a2', 0).
?- letter('1a2', _P).

?- letter('_x', _P).

?- digit(ab7, _P).

?- digit(abc, _P).
?- digit(ab7, 3).
?- length('', _N), length(abc, 3).

?- concat(ab, cd, _C).

?- concat(_A, cd, abcd).

?- concat(ab, _B, abcd).

?- concat(ab, _B, xbcd).
?- concat(_A, _B, abcd).
?- copy(abcdef, 2, 3, _S).

?- copy(abcdef, 2, 10, _S).

?- copy(abcdef, 9, 1, _S), length(_S, _N).

?- copy(abcabc, _P, 2, bc).

?- copy(abcabc, _P, _N, ca).

?- copy(abc, 0, _N, ab).

?- copy(abc, _P, _N, '').
?- length(5, _N).
=== expected
?-?- letter('1a2', 1), letter('_x', 1), letter('@Ж', 1).

 Да
3 логических выводов
?-?- letter('1a2', 0).

Нет
?-?- letter('1a2', _P).

      _P = 1

1 логических выводов
<CR>?-?- letter('_x', _P).

      _P = 1

1 логических выводов
<CR>?-?- digit(ab7, _P).

      _P = 2

1 логических выводов
<CR>?-?- digit(abc, _P).

Нет
?-?- digit(ab7, 3).

Нет
?-?- length('', _N), length(abc, 3).

      _N = 0

2 логических выводов
<CR>?-?- concat(ab, cd, _C).

      _C = abcd

1 логических выводов
<CR>?-?- concat(_A, cd, abcd).

      _A = ab

1 логических выводов
<CR>?-?- concat(ab, _B, abcd).

      _B = cd

1 логических выводов
<CR>?-?- concat(ab, _B, xbcd).

Нет
?-?- concat(_A, _B, abcd).


подцель     concat(#,#,abcd)

    Ошибка  101

Некорректные аргументы встроенного предиката


?-?- copy(abcdef, 2, 3, _S).

      _S = cde

1 логических выводов
<CR>?-?- copy(abcdef, 2, 10, _S).

      _S = cdef

1 логических выводов
<CR>?-?- copy(abcdef, 9, 1, _S), length(_S, _N).

      _S = 
      _N = 0

2 логических выводов
<CR>?-?- copy(abcabc, _P, 2, bc).

      _P = 1

1 логических выводов
<CR>?-?- copy(abcabc, _P, _N, ca).

      _P = 2
      _N = 2

1 логических выводов
<CR>?-?- copy(abc, 0, _N, ab).

      _N = 2

1 логических выводов
<CR>?-?- copy(abc, _P, _N, '').

Нет
?-?- length(5, _N).


подцель     length(5,#)

    Ошибка  101

Некорректные аргументы встроенного предиката


?-
