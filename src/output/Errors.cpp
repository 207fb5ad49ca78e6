// Error numbers, their messages, and the two reports: the chain of calling goals written at the
// moment of the error, and the report the top level writes between lines.
#include "output/NearNames.h"
#include "toplevel/Interpreter.h"

namespace korventa {

namespace {

struct Message {
    int code;
    const char* text;  // UTF-8 in the source
};

// Searched from the top by code, so the order is free. Two codes may share a text, as the two list
// errors do.
constexpr Message kMessages[] = {
    {kErrTooComplex, "Слишком сложное выражение"},
    {kErrBadCharacter, "Нераспознанный символ"},
    {kErrTooManyElements, "Слишком много элементов структуры (списка)"},
    {kErrTooManyVariables, "Слишком много параметров и переменных"},
    {kErrAtomTooLong, "Слишком длинный атом"},
    {kErrClauseHead, "Ошибка в заголовке клоза"},
    {kErrListOrOperator, "Синтаксическая ошибка в записи списка или ошибочное применение операции"},
    {kErrBuiltinArity, "Ошибочное количество параметров встроенного предиката"},
    {kErrStringTooLong, "Слишком длинная строка"},
    {kErrReconsult, "Слишком много клозов замещается по RECONSULT"},
    {kErrSyntax, "Синтаксическая ошибка"},
    {kErrBracketsTooDeep, "Превышена допустимая глубина вложенности скобок"},
    {kErrBrackets, "Ошибка в расстановке скобок"},
    {kErrListNoHead, "Ошибка в представлении списка"},
    {kErrListBadTail, "Ошибка в представлении списка"},
    {kErrBadExpression, "Недопустимое выражение"},
    {kErrBuiltinArgs, "Некорректные аргументы встроенного предиката"},
    {kErrUnboundInExpression, "Неопределенное значение в вычисляемом выражении"},
    {kErrBindingStack, "Переполнен стек связанных переменных"},
    {kErrCompareNotNumbers, "Аргументы операции сравнения не числа"},
    {kErrCallLevels, "Более чем 255 уровней вызова прецедур"},
    {kErrTreeTooDeep, "Превышена допустимая глубина дерева решения"},
    {kErrSystem, "Ошибка в системе"},
    {kErrHeapSpent, "Исчерпана свободная память"},
    {kErrFileNotFound, "Файл не найден"},
    {kErrUndefined, "Нет правила или факта с таким именем"},
    {kErrNotNumber, "Аргумент предиката не число"},
    {kErrNotAtom, "Аргумент предиката не атом"},
    {kErrBadOption, "Недопустимая опция"},
    {kErrConsultTooDeep, "Превышена допустимая глубина вложения CONSULT-ов"},
    {kErrArgArgs, "Некорректные аргументы предиката АРГ"},
    {kErrNoElement, "Элемент структуры не найден"},
    {kErrBaseTooMany, "Превышено максимальное число имен, выводимых предикатом BASE"},
    {kErrTooManyOperators, "Превышено максимальное число определенных операций"},
    {kErrDivisionByZero, "Деление на нуль"},
    {kErrRetractWithArgs, "Нельзя удалять правила или факты с параметрами"},
    {kErrTraceStack, "Переполнение стека трассировки"},
    {kErrSpyNotAtom, "Аргумент операции SPY (NOSPY) должен быть атомом"},
    {kErrNoGraphics, "Нельзя работать с графикой"},
    {kErrGraphics, "Ошибка графики"},
    {kErrEvalMisused, "Некорректное использование функции ВЫЧ"},
    {kErrRealFunction, "Некорректный аргумент вещественной функции"},
    {kErrNoDotAtEnd, "Нет точки в конце программы"},
    {kErrGraphicsModeOff, "Не установлен графический режим"},
    {kErrMachineStack, "Переполнение аппаратного стека вызовов процедур"},
    {kErrRegistryFull, "Переполнение массива распределения динамической памяти"},
    {kErrDatabaseArgs, "Некорректные аргументы предиката работы с динамической базой"},
};
// Has to be changed together with the table; it catches an entry dropped or added by accident, not
// a code entered twice.
static_assert(sizeof kMessages / sizeof kMessages[0] == 47);

}  // namespace

// Gives the text in CP866, ready for the console, or an empty string for a code without an entry;
// reportError then leaves the message part out.
std::string Interpreter::errorMessage(int code) {
    for (const Message& m : kMessages)
        if (m.code == code) return cp(m.text);
    return {};
}

// Walks from the current frame through the parents, so it has to run while the frames of the
// failed query still stand. It also stores the name and arity of an undefined goal, which
// nearUndefined uses later when reportError writes the report.
void Interpreter::raiseWithChain(int16_t code) {
    if (graphicsOn) closeGraphics();
    scr.write("\r\n\r\n");
    Frame* f = currentFrame;
    errorCode = 0;  // the goals are written whatever stopped the query
    if (f) {
        scr.write(cp("подцель     "));
        displayFrame = f;
        showTerm(f->current);
        // Cleared after each goal, so that an error met while writing one goal does not carry over
        // to the next.
        errorCode = 0;
        scr.write("\r\n");
        // The innermost goal is already written, so each turn steps to the caller first. If a
        // called b and b called c, the output is c as the goal, then b and a as its callers.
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
    // Set only now, because the writing above worked with errorCode at 0.
    errorCode = code;
    // Emptied for every error, so a name left from an earlier one cannot bring a suggestion into
    // this report.
    undefinedName.clear();
    if (code == kErrUndefined && currentFrame && currentFrame->current) {
        const Node* g = currentFrame->current;
        // A goal of another kind leaves the name empty, and no suggestion is made for it.
        if (g->kind == term::NK_STRUCT || g->kind == term::NK_STRUCT_V) {
            undefinedName = g->functor->name;
            undefinedArity = 0;
            // The arity is not read from a field but counted along the argument links: p(a, b)
            // gives 2.
            for (const Node* a = g->args; a; a = a->link) ++undefinedArity;
        }
    }
}

// "Может быть, имелось в виду ...?" for the undefined goal of error 115: the names with
// clauses now, and the built-ins', Russian and English; empty when none is near.
std::string Interpreter::nearUndefined() const {
    if (undefinedName.empty()) return {};
    std::vector<NameCandidate> candidates;
    for (const Atom* a = atoms.head(); a; a = a->next) {
        // Atoms without clauses are passed over, which also keeps out names that only occur inside
        // terms. The arity is that of the first clause alone, even if later clauses differ.
        if (a->firstClause) {
            int arity = 0;
            for (const Node* x = firstClause(a)->args; x; x = x->link) ++arity;
            candidates.push_back({a->name, arity});
        }
    }
    // Slots count from 1. Those above kEnglishSlotOffset are brought back to the built-in's own
    // number, so one test on the number leaves out negation and the functions in both languages. A
    // slot without a name is skipped before its name is read.
    for (int slot = 1; slot <= kBuiltinSlots; ++slot) {
        const BuiltinSlot& s = builtins[slot];
        const int number = slot > kEnglishSlotOffset ? slot - kEnglishSlotOffset : slot;
        if (!s.nameAtom || number == kBiNegation ||
            (number >= kBiFirstFunction && number <= kBiLastFunction))
            continue;
        candidates.push_back({s.nameAtom->name, s.arity});
    }
    return didYouMean(nearNames(undefinedName, undefinedArity, candidates));
}

// Writes the number, the source line, the message with its additions, `where` if given, and the
// memory hint, in that order. Called from the editor it ends by waiting for a key. The error code
// is still set on return.
void Interpreter::reportError(std::string_view where) {
    if (graphicsOn) closeGraphics();
    // Reading past the end overrides whatever code was set, and this comes first so that the
    // number and the message below agree. The flag is cleared so that it counts for one report
    // only.
    if (readPastEnd) {
        errorCode = kErrNoDotAtEnd;
        readPastEnd = false;
    }
    scr.write("\r\n");
    scr.write(cp("    Ошибка  ") + std::to_string(errorCode));
    scr.write("\r\n");
    // At the end of the text there is no current line worth showing, so the line is left out.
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
        // Only with suggestNames on, and only if a near name was found; otherwise the message
        // stands alone.
        if (errorCode == kErrUndefined && suggestNames) {
            if (const std::string near = nearUndefined(); !near.empty()) {
                scr.write("\r\n");
                scr.write(near);
            }
        }
        scr.write("\r\n\r\n");
        // The general text is followed by the particular cause from graphicsMessage.
        if (errorCode == kErrGraphics) {
            scr.write("\r\n");
            scr.write(graphicsMessage());
            scr.write("\r\n");
        }
    }
    if (!where.empty()) {
        scr.write(where);
        scr.write("\r\n");
    }
    // The limits of the small memory model that the large one lifts: how to lift them.
    if ((errorCode == kErrCallLevels || errorCode == kErrRegistryFull) &&
        store.model() != term::MemoryModel::Large) {
        // On the screen the hint names the menu option, in CP866; otherwise it names the
        // command-line option and goes to standard error as UTF-8, without cp.
        if (hintOnScreen) {
            scr.write(cp("Подсказка: большая память (Опции, Большая память) снимает это ограничение."));
            scr.write("\r\n\r\n");
        } else {
            scr.flushSink();  // the report comes first where both streams reach one terminal
            std::fputs(
                "korventa: подсказка: большая память (--memory-model=large) снимает это ограничение\n",
                stderr);
        }
    }
    if (fromEditor) {
        scr.write("\r\n\r\n\r\n");
        scr.write(cp("  Для возврата в редактор нажмите на любую клавишу."));
        scr.write("\r\n");
        // Flushed before the wait, or the user might be asked for a key by a prompt not yet shown.
        scr.flushSink();
        // Any key will do, so its code is dropped.
        kbd.readKeyCode();
    } else {
        scr.write("\r\n");
    }
    scr.flushSink();
}

}  // namespace korventa
