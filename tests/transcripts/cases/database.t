=== program
true.
r(5). s(5).
=== keys
?- asserta(p(1)), assert(p(2)), assertz(p(3)), p(_X), write(_X), nl, fail.
?- assert((q(_X) :- r(_X), s(_X))), q(5).

?- listing(q).
?- assert((bad :- ВЫВОД(x))), bad.
?- assert((ВЫВОД(x) :- a)).
?- assert(5).
?- assert(_X).
?- assert(ВЫВОД(x)).
?- retract(p(_X)).

?- retract(p(_X)), retract(p(_Y)).

?- retract(p(_X)).
?- clause(r(_X), _B).
;
?- assert((t(_X) :- r(_X), s(_X), true)), clause(t(_Y), _B).

?- clause(_H, _B).
?- base.
?- op(200, xfy, '^ ').
?- _X = (a ^ b ^ c), write(_X), nl, _X = '#^ '(_L, _R).

?- op(100, fx, neg).
?- _X = (neg neg a), write(_X), nl.

?- op(100, xf, fact).
?- write(a fact), nl.
?- op(200, xfy, '^ ').
?- base.
?- op(1, xfx, o1), op(1, xfx, o2), op(1, zzz, o3).
?- op(1, xfx, o4).
=== expected
?-?- asserta(p(1)), assert(p(2)), assertz(p(3)), p(_X), write(_X), nl, fail.
1
2
3

Нет
?-?- assert((q(_X) :- r(_X), s(_X))), q(5).

      _X = #

4 логических выводов
<CR>?-?- listing(q).
q(_1) :-
        r(_1),
        s(_1).


 Да
1 логических выводов
?-?- assert((bad :- ВЫВОД(x))), bad.
x
 Да
3 логических выводов
?-?- assert((ВЫВОД(x) :- a)).

    Ошибка  330

Некорректные аргументы предиката работы с динамической базой


?-?- assert(5).

    Ошибка  220


?-?- assert(_X).

    Ошибка  220


?-?- assert(ВЫВОД(x)).

    Ошибка  101

Некорректные аргументы встроенного предиката


?-?- retract(p(_X)).

      _X = 1

1 логических выводов
<CR>?-?- retract(p(_X)), retract(p(_Y)).

      _X = 2
      _Y = 3

2 логических выводов
<CR>?-?- retract(p(_X)).

Нет
?-?- clause(r(_X), _B).

      _X = 5
      _B = true

0 логических выводов
;
Нет
?-
?- assert((t(_X) :- r(_X), s(_X), true)), clause(t(_Y), _B).

      _X = #
      _Y = #
      _B = (r(#) ,  (s(#) ,  true()))

1 логических выводов
<CR>?-?- clause(_H, _B).


подцель     clause(#,#)

    Ошибка  101

Некорректные аргументы встроенного предиката


?-?- base.
  2 НЕ
  2 not
  1 true
  1 r
  1 s
  1 q
  1 bad
  1 t
********

 Да
1 логических выводов
?-?- op(200, xfy, '^ ').

 Да
1 логических выводов
?-?- _X = (a ^ b ^ c), write(_X), nl, _X = '#^ '(_L, _R).
'^ '(a,'^ '(b,c))

      _X = '^ '(a,'^ '(b,c))
      _L = a
      _R = '^ '(b,c)

4 логических выводов
<CR>?-?- op(100, fx, neg).

 Да
1 логических выводов
?-?- _X = (neg neg a), write(_X), nl.
neg(neg(a))

      _X = neg(neg(a))

3 логических выводов
<CR>?-?- op(100, xf, fact).

 Да
1 логических выводов
?-?- write(a fact), nl.
fact(a)

 Да
2 логических выводов
?-?- op(200, xfy, '^ ').

    Ошибка  131


?-?- base.
  2 НЕ
  2 not
  1 true
  1 r
  1 s
  1 q
  1 bad
  1 t
*OPER*  ^ 
*OPER*  neg
*OPER*  fact
********

 Да
1 логических выводов
?-?- op(1, xfx, o1), op(1, xfx, o2), op(1, zzz, o3).


подцель     op(1,zzz,o3)

    Ошибка  101

Некорректные аргументы встроенного предиката


?-?- op(1, xfx, o4).

    Ошибка  132

Превышено максимальное число определенных операций


?-
