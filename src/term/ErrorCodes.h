// The error numbers that travel in errorCode, and the stop requests that share it. A number is
// reported with the message of the table in output/Errors.cpp; those marked "no message" show the
// number alone.
#pragma once

#include <cstdint>

namespace korventa {

constexpr int16_t kErrTooComplex = 1;           // Слишком сложное выражение
constexpr int16_t kErrBadCharacter = 2;         // Нераспознанный символ
constexpr int16_t kErrTooManyElements = 3;      // Слишком много элементов структуры (списка)
constexpr int16_t kErrTooManyVariables = 4;     // Слишком много параметров и переменных
constexpr int16_t kErrAtomTooLong = 5;          // Слишком длинный атом
constexpr int16_t kErrClauseHead = 6;           // Ошибка в заголовке клоза
constexpr int16_t kErrListOrOperator = 7;       // Синтаксическая ошибка в записи списка или ошибочное применение операции
constexpr int16_t kErrListBar = 8;              // no message: a bar outside a list
constexpr int16_t kErrNothingToReduce = 9;      // no message: no operator or functor to reduce
constexpr int16_t kErrBuiltinArity = 10;        // Ошибочное количество параметров встроенного предиката
constexpr int16_t kErrStringTooLong = 13;       // Слишком длинная строка
constexpr int16_t kErrReconsult = 14;           // Слишком много клозов замещается по RECONSULT
constexpr int16_t kErrSyntax = 50;              // Синтаксическая ошибка
constexpr int16_t kErrBracketsTooDeep = 60;     // Превышена допустимая глубина вложенности скобок
constexpr int16_t kErrBrackets = 61;            // Ошибка в расстановке скобок
constexpr int16_t kErrListNoHead = 98;          // Ошибка в представлении списка
constexpr int16_t kErrListBadTail = 99;         // Ошибка в представлении списка
constexpr int16_t kErrBadExpression = 100;      // Недопустимое выражение
constexpr int16_t kErrBuiltinArgs = 101;        // Некорректные аргументы встроенного предиката
constexpr int16_t kErrUnboundInExpression = 102;  // Неопределенное значение в вычисляемом выражении
constexpr int16_t kErrBindingStack = 104;       // Переполнен стек связанных переменных
constexpr int16_t kErrCompareNotNumbers = 106;  // Аргументы операции сравнения не числа
constexpr int16_t kErrCallLevels = 108;         // Более чем 255 уровней вызова прецедур
constexpr int16_t kErrTreeTooDeep = 109;        // Превышена допустимая глубина дерева решения
constexpr int16_t kErrSystem = 110;             // Ошибка в системе (a file refused, too)
constexpr int16_t kErrHeapSpent = 111;          // Исчерпана свободная память
constexpr int16_t kErrFileNotFound = 112;       // Файл не найден
constexpr int16_t kErrUndefined = 115;          // Нет правила или факта с таким именем
constexpr int16_t kErrNotNumber = 116;          // Аргумент предиката не число
constexpr int16_t kErrNotAtom = 117;            // Аргумент предиката не атом
constexpr int16_t kErrUniv = 119;               // no message: =.. with arguments it cannot take
constexpr int16_t kErrBadOption = 120;          // Недопустимая опция
constexpr int16_t kErrConsultTooDeep = 121;     // Превышена допустимая глубина вложения CONSULT-ов
constexpr int16_t kErrArgArgs = 122;            // Некорректные аргументы предиката АРГ
constexpr int16_t kErrNoElement = 123;          // Элемент структуры не найден
constexpr int16_t kErrBaseTooMany = 124;        // Превышено максимальное число имен, выводимых предикатом BASE
constexpr int16_t kErrConsultNotAtom = 128;     // no message: consult of a non-atom
constexpr int16_t kErrOperatorDefined = 131;    // no message: the operator is defined already
constexpr int16_t kErrTooManyOperators = 132;   // Превышено максимальное число определенных операций
constexpr int16_t kErrDivisionByZero = 134;     // Деление на нуль
constexpr int16_t kErrRetractWithArgs = 137;    // Нельзя удалять правила или факты с параметрами
constexpr int16_t kErrTraceStack = 140;         // Переполнение стека трассировки
constexpr int16_t kErrSpyNotAtom = 141;         // Аргумент операции SPY (NOSPY) должен быть атомом
constexpr int16_t kErrNoGraphics = 150;         // Нельзя работать с графикой
constexpr int16_t kErrGraphics = 151;           // Ошибка графики
constexpr int16_t kErrEvalMisused = 157;        // Некорректное использование функции ВЫЧ
constexpr int16_t kErrRealFunction = 158;       // Некорректный аргумент вещественной функции
constexpr int16_t kErrNoDotAtEnd = 160;         // Нет точки в конце программы
constexpr int16_t kErrGraphicsModeOff = 161;    // Не установлен графический режим
constexpr int16_t kErrMachineStack = 199;       // Переполнение аппаратного стека вызовов процедур
constexpr int16_t kErrBadClause = 220;          // no message: a number or a variable given to add
constexpr int16_t kErrRegistryFull = 311;       // Переполнение массива распределения динамической памяти
constexpr int16_t kErrDatabaseArgs = 330;       // Некорректные аргументы предиката работы с динамической базой
constexpr int16_t kErrNotImplemented = 777;     // no message: a built-in number without a case

// Stop requests that travel in errorCode but are never reported: numbers past every error's,
// so that a stop ends what runs as an error does and the report tells them by isStop.
constexpr int16_t kStopQueryDone = 9999;  // the query is answered (stop/0, or no more answers asked)
constexpr int16_t kStopF10 = 10000;       // F10: back to the editor
constexpr int16_t kStopCtrlC = 10001;     // Ctrl-C: out of the system

constexpr bool isStop(int code) { return code >= kStopQueryDone; }
// A number the report shows: an error, not a stop and not 0.
constexpr bool isError(int code) { return code > 0 && code < kStopQueryDone; }

}  // namespace korventa
