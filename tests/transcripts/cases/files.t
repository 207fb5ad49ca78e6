=== program
=== file lib.pro
% a consulted file: clauses, a query, a failing query
f(1).
f(2). g(x).
?- write(loading), nl.
?- f(3).
h(_X) :- f(_X).
=== file data.pro
42
-7
не число
=== file bad.pro
ok(1).
ok(2) oops.
ok(3).
=== file old.pro
old text
=== keys
?- consult(lib), h(_X), write(_X), nl, fail.
?- consult(nofile).
?- consult(bad).
?- ok(_X), write(_X), nl, fail.
?- consult(5).
?- tell(out), write('a b'), write(f('X', "ab")), nl, put(72), put([105, 33]), tab(3), write(x), nl, told, write('a b'), nl.
?- tell(old), write(new), told.
y
?- tell(old), write(newer), told.
n
?- write(stays), nl.
?- see(data), read(_A), read(_B), readatom(_C), seen.

?- see(data), read(_A), read(_B), read(_C).
?- see(data), get0(_A), get(_B), seen.

?- see(nofile).
?- read(_X).
12

?- readatom(_X).
Привет мир

?- get(_X).
 
?- get0(_X).
	
?- put(a).
?- tab(x).
?- tell(list), listing(''), told.
?- listing(f).
?- listing(5).
=== after out.PRO
'a b''f'('X',[97,98])
Hi!   'x'
=== after old.pro
'new'
=== expected
?-?- consult(lib), h(_X), write(_X), nl, fail.
loading

 Да
2 логических выводов

Нет
1
2

Нет
?-?- consult(nofile).

    Ошибка  112

Файл не найден


?-?- consult(bad).

    Ошибка  50

Синтаксическая ошибка

Файл bad.PRO, строка 1 (с 0): остаток файла не загружен.

?-?- ok(_X), write(_X), nl, fail.
1

Нет
?-?- consult(5).

    Ошибка  128


?-?- tell(out), write('a b'), write(f('X', "ab")), nl, put(72), put([105, 33]), tab(3), write(x), nl, told, write('a b'), nl.
a b

 Да
12 логических выводов
?-?- tell(old), write(new), told.
*** файл old.PRO существует. стереть? (Y/N)
y

 Да
3 логических выводов
?-?- tell(old), write(newer), told.
*** файл old.PRO существует. стереть? (Y/N)
n

    Ошибка  110

Ошибка в системе


?-?- write(stays), nl.
stays

 Да
2 логических выводов
?-?- see(data), read(_A), read(_B), readatom(_C), seen.

      _A = 42
      _B = -7
      _C = не число

5 логических выводов
<CR>?-?- see(data), read(_A), read(_B), read(_C).

Нет
?-?- see(data), get0(_A), get(_B), seen.

      _A = 52
      _B = 50

4 логических выводов
<CR>?-?- see(nofile).

    Ошибка  110

Ошибка в системе


?-?- read(_X).
:12

      _X = 12

1 логических выводов
<CR>?-?- readatom(_X).
:Привет мир

      _X = Привет мир

1 логических выводов
<CR>?-?- get(_X).
 
      _X = 32

1 логических выводов
<CR>?-?- get0(_X).

      _X = 9

1 логических выводов
<CR>?-?- put(a).


подцель     put(a)

    Ошибка  116

Аргумент предиката не число


?-?- tab(x).


подцель     tab(x)

    Ошибка  116

Аргумент предиката не число


?-?- tell(list), listing(''), told.

 Да
3 логических выводов
?-?- listing(f).
f(1).

f(2).


 Да
1 логических выводов
?-?- listing(5).


подцель     listing(5)

    Ошибка  117

Аргумент предиката не атом


?-
