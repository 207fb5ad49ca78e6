=== program
% X and List are atoms here: the variables of this system begin with _.
член(X, [X|_]).
член(X, [_|List]) :- член(X, List).
% Quoted, as a functor, or in a string, a capital name is meant.
цвет('Red').
Цвет(Blue(1), "X").
?- член(1, [1]), ВЫВОД('Y'), ПС.
=== args
--warnings
=== stderr
PROG.PRO:2:6: предупреждение: X - атом, а не переменная: имена переменных начинаются с _
PROG.PRO:3:6: предупреждение: X - атом, а не переменная: имена переменных начинаются с _
PROG.PRO:3:12: предупреждение: List - атом, а не переменная: имена переменных начинаются с _
=== expected

    Ошибка  99
в строке:
член(X, [_|List]) :- член(X, List).

Ошибка в представлении списка




  Для возврата в редактор нажмите на любую клавишу.
