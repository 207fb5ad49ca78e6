=== program
p(1).
=== keys

write(typed), nl.
?- p(1).
=== expected
?-
write(typed), nl.
typed

 Да
2 логических выводов
?-?- p(1).

 Да
1 логических выводов
?-
