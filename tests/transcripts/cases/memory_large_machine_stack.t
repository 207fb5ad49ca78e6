=== example BIGMEM.PRO
=== keys
?- nest(0, 200).
?- nest(0, 2).
=== args
--memory-model=large
=== unlike --literal
In the large model the search ends where the machine stack or the byte budget runs out,
whichever comes first; the literal path copies every head it tries, so its heap runs out
first (error 111) where the short cuts reach the stack's end (error 199).
=== expected
?-?- nest(0, 200).

    Ошибка  199

Переполнение аппаратного стека вызовов процедур


?-?- nest(0, 2).

 Да
240011 логических выводов
?-
