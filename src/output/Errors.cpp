// Error numbers, their messages, and the two reports: the chain of calling goals written at the
// moment of the error, and the report the top level writes between lines.
#include "toplevel/Interpreter.h"

namespace korventa {

namespace {

struct Message {
    int code;
    const char* text;  // UTF-8 in the source
};

constexpr Message kMessages[] = {
    {1, "Слишком сложное выражение"},
    {2, "Нераспознанный символ"},
    {3, "Слишком много элементов структуры (списка)"},
    {4, "Слишком много параметров и переменных"},
    {5, "Слишком длинный атом"},
    {6, "Ошибка в заголовке клоза"},
    {7, "Синтаксическая ошибка в записи списка или ошибочное применение операции"},
    {10, "Ошибочное количество параметров встроенного предиката"},
    {13, "Слишком длинная строка"},
    {14, "Слишком много клозов замещается по RECONSULT"},
    {50, "Синтаксическая ошибка"},
    {60, "Превышена допустимая глубина вложенности скобок"},
    {61, "Ошибка в расстановке скобок"},
    {98, "Ошибка в представлении списка"},
    {99, "Ошибка в представлении списка"},
    {100, "Недопустимое выражение"},
    {101, "Некорректные аргументы встроенного предиката"},
    {102, "Неопределенное значение в вычисляемом выражении"},
    {104, "Переполнен стек связанных переменных"},
    {106, "Аргументы операции сравнения не числа"},
    {108, "Более чем 255 уровней вызова прецедур"},
    {109, "Превышена допустимая глубина дерева решения"},
    {110, "Ошибка в системе"},
    {111, "Исчерпана свободная память"},
    {112, "Файл не найден"},
    {115, "Нет правила или факта с таким именем"},
    {116, "Аргумент предиката не число"},
    {117, "Аргумент предиката не атом"},
    {120, "Недопустимая опция"},
    {121, "Превышена допустимая глубина вложения CONSULT-ов"},
    {122, "Некорректные аргументы предиката АРГ"},
    {123, "Элемент структуры не найден"},
    {124, "Превышено максимальное число имен, выводимых предикатом BASE"},
    {132, "Превышено максимальное число определенных операций"},
    {134, "Деление на нуль"},
    {137, "Нельзя удалять правила или факты с параметрами"},
    {140, "Переполнение стека трассировки"},
    {141, "Аргумент операции SPY (NOSPY) должен быть атомом"},
    {150, "Нельзя работать с графикой"},
    {151, "Ошибка графики"},
    {157, "Некорректное использование функции ВЫЧ"},
    {158, "Некорректный аргумент вещественной функции"},
    {160, "Нет точки в конце программы"},
    {161, "Не установлен графический режим"},
    {199, "Переполнение аппаратного стека вызовов процедур"},
    {311, "Переполнение массива распределения динамической памяти"},
    {330, "Некорректные аргументы предиката работы с динамической базой"},
};
static_assert(sizeof kMessages / sizeof kMessages[0] == 47);

}  // namespace

std::string Interpreter::errorMessage(int code) {
    for (const Message& m : kMessages)
        if (m.code == code) return cp(m.text);
    return {};
}

void Interpreter::raiseWithChain(int16_t code) {
    if (graphicsOn) closeGraphics();
    scr.write("\r\n\r\n");
    Frame* f = currentFrame;
    errorCode = 0;  // the goals are written whatever stopped the query
    if (f) {
        scr.write(cp("подцель     "));
        displayFrame = f;
        showTerm(f->current);
        errorCode = 0;
        scr.write("\r\n");
        while (f->parent) {
            f = f->parent;
            scr.write(cp("вызвана из  "));
            displayFrame = f;
            showTerm(f->current);
            errorCode = 0;
            scr.write("\r\n");
        }
    }
    displayFrame = nullptr;
    errorCode = code;
}

void Interpreter::reportError() {
    if (graphicsOn) closeGraphics();
    if (readPastEnd) {
        errorCode = 160;
        readPastEnd = false;
    }
    scr.write("\r\n");
    scr.write(cp("    Ошибка  ") + std::to_string(errorCode));
    scr.write("\r\n");
    if (fromEditor && !endOfText) {
        scr.write(cp("в строке:"));
        scr.write("\r\n");
        scr.write(currentLineText);
        scr.write("\r\n");
    }
    scr.write("\r\n");
    std::string message = errorMessage(errorCode);
    if (!message.empty()) {
        scr.write(message);
        scr.write("\r\n\r\n");
        if (errorCode == 151) {
            scr.write("\r\n");
            scr.write(graphicsMessage());
            scr.write("\r\n");
        }
    }
    if (fromEditor) {
        scr.write("\r\n\r\n\r\n");
        scr.write(cp("  Для возврата в редактор нажмите на любую клавишу."));
        scr.write("\r\n");
        scr.flushSink();
        kbd.readKeyCode();
    } else {
        scr.write("\r\n");
    }
    scr.flushSink();
}

}  // namespace korventa
