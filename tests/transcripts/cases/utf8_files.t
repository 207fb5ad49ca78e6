=== program
=== utf8file zoo.pro
% written by another editor of this machine: UTF-8 with plain line ends
лиса(рыжая).
волк(серый).
=== utf8file data.txt
Привет
=== keys
?- consult(zoo), лиса(_X), волк(_Y), write(_X - _Y), nl.

?- see('data.txt'), readatom(_A), seen, name(_A, _L), write(_L), nl.

=== expected
?-?- consult(zoo), лиса(_X), волк(_Y), write(_X - _Y), nl.
(рыжая -  серый)

      _X = рыжая
      _Y = серый

5 логических выводов
<CR>?-?- see('data.txt'), readatom(_A), seen, name(_A, _L), write(_L), nl.
[143,224,168,162,165,226]

      _A = Привет
      _L = [143,224,168,162,165,226]

6 логических выводов
<CR>?-
