=== program
true.
q :- true.
deep(0).
deep(_N) :- _M is _N - 1, deep(_M).
fill(0, []).
fill(_N, [a,b,c,d,e,f,g,h,i,j,a,b,c,d,e,f,g,h,i,j,a,b,c,d,e,f,g,h,i,j,a,b,c,d,e,f,g,h,i,j|_T]) :-
   _M is _N - 1, fill(_M, _T).
ok(_N) :- fill(_N, _L).
% conjunctions long enough to reach the depth limit of the solution tree
w :- q, q, q, q, q, q, q, q, q, q, q, q, q, q, q, q, q, q, q, q,
   q, q, q, q, q, q, q, q, q, q, q, q, q, q, q, q, q, q, q, q.
wide :- w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w,
   w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w.
=== keys
?- deep(252).
?- deep(253).
?- ok(50), write(ok), nl.
?- ok(200).
?- wide.
?- ok(50), write(again), nl.
=== expected
?-?- deep(252).

 Да
757 логических выводов
?-?- deep(253).

    Ошибка  108

Более чем 255 уровней вызова прецедур


?-?- ok(50), write(ok), nl.
ok

 Да
154 логических выводов
?-?- ok(200).

    Ошибка  311

Переполнение массива распределения динамической памяти


?-?- wide.

    Ошибка  109

Превышена допустимая глубина дерева решения


?-?- ok(50), write(again), nl.
again

 Да
154 логических выводов
?-
