=== program
% a count of unifications stops the run where the literal copy-and-unify would stop it: every
% head matched in place counts each unification its copy would have made
q(_X,_Y).
w(_N) :- write(_N), write(' '), _M is _N + 1, q(a,b), w(_M).
=== keys
?- w(1).
=== args
--stop-after=100
=== expected
?-?- w(1).
1 2 3 4 5 6 7 8 9 10 11 12 13 14 
