=== program
% every way of matching a head counts as its literal unification: head variables, constants,
% heads passed over by their first argument, lists built into goal variables and compared
% again, nested structures against clause text and against run-time terms. The two counts,
% one apart, are the last before and the first after the twelfth number is written.
q(_X,_Y).
k(1). k(2). k(3). k(4). k(5).
app([],_L,_L).
app([_H|_T],_L,[_H|_R]) :- app(_T,_L,_R).
n(f(g(_A),[_A,_B|_C]),_B).
m(_N) :- write(_N), write(' '), q(a,b), k(5),
    app([a,b],[c],_X), _X = [a,b,c], app(_Y,[c],_X),
    n(f(g(1),[1,2,3]),_Z), n(_W,5), _V = _W, n(_V,_U),
    _M is _N + 1, m(_M).
=== keys
?- m(1).
=== args
--stop-after=832
=== expected
?-?- m(1).
1 2 3 4 5 6 7 8 9 10
