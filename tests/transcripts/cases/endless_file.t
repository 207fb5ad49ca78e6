=== program
% a file that never ends a line: only a stop request ends its reading
=== keys
?- consult('/dev/./zero').
?- write(never).
=== args
--stop-after=2000
=== expected
?-?- consult('/dev/./zero').
