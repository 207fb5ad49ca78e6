=== program
% goals made at run time with fewer arguments than their built-ins take
make(_C, _A, _G) :- name(_F, _C), _G =.. [_F|_A].
=== keys
?- make("write", [], _G), call(_G).
?- write(earlier), nl, make("var", [], _G), call(_G).
?- make("; ", [fail], _G), call(_G).
?- make("= ", [a], _G), call(_G).
?- make("functor", [f], _G), call(_G).
?- make("spy", [], _G), call(_G).
?- make("write", [], _G), assert((p :- _G)).

?- write(f(g(h))), nl.
?- p.
?- make("write", [whole], _G), call(_G), nl.

=== expected
?-?- make("write", [], _G), call(_G).


подцель     write()

    Ошибка  10

Ошибочное количество параметров встроенного предиката


?-?- write(earlier), nl, make("var", [], _G), call(_G).
earlier


подцель     var()

    Ошибка  10

Ошибочное количество параметров встроенного предиката


?-?- make("; ", [fail], _G), call(_G).


подцель     fail() ;  #

    Ошибка  10

Ошибочное количество параметров встроенного предиката


?-?- make("= ", [a], _G), call(_G).


подцель     a =  #

    Ошибка  10

Ошибочное количество параметров встроенного предиката


?-?- make("functor", [f], _G), call(_G).


подцель     functor(f)

    Ошибка  101

Некорректные аргументы встроенного предиката


?-?- make("spy", [], _G), call(_G).

    Ошибка  141

Аргумент операции SPY (NOSPY) должен быть атомом


?-?- make("write", [], _G), assert((p :- _G)).

      _G = write()

4 логических выводов
<CR>?-?- write(f(g(h))), nl.
f(g(h))

 Да
2 логических выводов
?-?- p.


подцель     write()
вызвана из  p()

    Ошибка  10

Ошибочное количество параметров встроенного предиката


?-?- make("write", [whole], _G), call(_G), nl.
whole

      _G = write(whole)

6 логических выводов
<CR>?-
