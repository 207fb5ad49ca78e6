=== program
% a stop key waiting on standard input ends a query that never ends by itself
=== keys
?- consult('/dev/./zero').
\x03
?- write(never), nl.
=== expected
?-?- consult('/dev/./zero').
