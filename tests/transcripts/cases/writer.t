=== program
fact.
=== keys
?- _X is 0 - 5, write(_X), nl, write(2.0), nl, write(1234567.5), nl.

?- write('hello world'), nl, write(f(a+b, [1,2])), nl, write(1 = 2), nl.
?- write(_X is 1 + 2), nl, write([a | _T]), nl, write([]), nl, write("abc"), nl.

?- write(f), nl, write('#nl'), nl, write(f(_X, _Y, _X)), nl.

?- write((a :- b, c)), nl, write('Жук'(x)), nl, write('+'(1)), nl, write((a ; b)), nl.
=== expected
?-?- _X is 0 - 5, write(_X), nl, write(2.0), nl, write(1234567.5), nl.
-5
          2.0000
    1234567.5000

      _X = -5

7 логических выводов
<CR>?-?- write('hello world'), nl, write(f(a+b, [1,2])), nl, write(1 = 2), nl.
hello world
f((a +  b),[1,2])
1 =  2

 Да
6 логических выводов
?-?- write(_X is 1 + 2), nl, write([a | _T]), nl, write([]), nl, write("abc"), nl.
is(#,(1 +  2))
[a!#]
[]
[97,98,99]

      _X = #
      _T = #

8 логических выводов
<CR>?-?- write(f), nl, write('#nl'), nl, write(f(_X, _Y, _X)), nl.
f
nl
f(#,#,#)

      _X = #
      _Y = #

6 логических выводов
<CR>?-?- write((a :- b, c)), nl, write('Жук'(x)), nl, write('+'(1)), nl, write((a ; b)), nl.
':- '(a,(b ,  c))
Жук(x)
'+'(1)
a ;  b

 Да
8 логических выводов
?-
