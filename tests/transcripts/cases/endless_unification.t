=== program
% two cyclic lists never finish matching: only a stop request ends it
=== keys
?- _L = [a | _L], _M = [a | _M], _L = _M.
?- write(never).
=== args
--stop-after=200000
=== expected
?-?- _L = [a | _L], _M = [a | _M], _L = _M.
