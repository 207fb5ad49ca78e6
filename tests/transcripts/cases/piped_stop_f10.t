=== program
% keys waiting on standard input: a key for the program stays for it while a query computes;
% a stop key that is next in line ends a query that never ends by itself
n(0). n(1). n(2). n(3). n(4). n(5). n(6). n(7). n(8). n(9).
long :- n(_), n(_), n(_), n(_), fail.
long.
% 10^12 tries in constant memory: no end the test could wait for
endless :- n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), fail.
=== keys
?- long, get0(67), write(yes), nl.
C?- endless.
\x1b[21~
?- write(never), nl.
=== expected
?-?- long, get0(67), write(yes), nl.
Cyes

 Да
21115 логических выводов
?-?- endless.
