=== program
% Only the first 8 characters of a variable's name count: _Counter1 and _Counter2 are one.
обмен(_Counter1, _Counter2, _Counter2, _Counter1).
?- обмен(1, 2, _Первый, _Второй).
?- обмен(1, 2, _Результат1, _Результат2).
=== args
--warnings
=== stderr
PROG.PRO:2:18: предупреждение: Переменные _Counter1 и _Counter2 совпадают в первых 8 буквах: для системы это одна переменная
PROG.PRO:4:29: предупреждение: Переменные _Результат1 и _Результат2 совпадают в первых 8 буквах: для системы это одна переменная
=== expected

Нет

Нет
?-
