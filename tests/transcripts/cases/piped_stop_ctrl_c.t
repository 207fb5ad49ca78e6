=== program
% a stop key waiting on standard input ends a query that never ends by itself
n(0). n(1). n(2). n(3). n(4). n(5). n(6). n(7). n(8). n(9).
% 10^12 tries in constant memory: no end the test could wait for
endless :- n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), fail.
=== keys
?- endless.
\x03
?- write(never), nl.
=== expected
?-?- endless.
