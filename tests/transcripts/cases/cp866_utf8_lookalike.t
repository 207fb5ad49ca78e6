=== program
% a CP866 text whose Cyrillic words are all valid UTF-8 by accident is read as CP866, as are
% the files consult and see read
?- _X = чай, write(_X), nl.
=== file words.pro
сад(сок).
=== file words.txt
яма рак
=== keys

?- consult(words), сад(_X), see('words.txt'), readatom(_A), seen.

=== expected
чай

      _X = чай

3 логических выводов
<CR>?-?- consult(words), сад(_X), see('words.txt'), readatom(_A), seen.

      _X = сок
      _A = яма рак

5 логических выводов
<CR>?-
