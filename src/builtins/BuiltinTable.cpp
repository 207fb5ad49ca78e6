// The built-in name table: 168 slots, the Russian names first, the evaluable functions, then the
// English twins 73 slots further on. A name's built-in number is its slot, or slot - 73 for an
// English name, so both languages reach the same case of the dispatcher.
#include "toplevel/Interpreter.h"

namespace korventa {

namespace {

struct NamePair {
    const char* russian;  // UTF-8 in the source, CP866 in the table
    const char* english;  // nil: the slot's English twin stays empty
    uint8_t arity;
};

// Slots 1 to 65 with their English twins (slots 74 to 138).
constexpr NamePair kNames[65] = {
    {"!", "cut", 0},            {"ЛОЖЬ", "fail", 0},         {"ДОБ", "assert", 1},
    {"ДОБНАЧ", "asserta", 1},   {"ПЕРЕМ", "var", 1},         {"ВЕЩЕСТ", "real", 1},
    {"ВЫП", "call", 1},         {"АТОМ", "atom", 1},         {"ЦЕЛ", "integer", 1},
    {"СТРОКАЦЕЛ", "textint", 2}, {"СТРОКАСПИС", "name", 2},  {"ЗАГРУЗ", "consult", 1},
    {"ПС", "nl", 0},            {"ВЫВКОД", "put", 1},        {"ВВОДЦЕЛ", "read", 1},
    {"ВЫВОД", "write", 1},      {"ПРОБЕЛЫ", "tab", 1},       {"КУРСОР", "cursor", 2},
    {"НЕttt", nullptr, 1},      {"ГРАФИКА", "initgraph", 0}, {"ТЕКСТ", "closegraph", 0},
    {"АРГ", "arg", 3},          {"ФУНКТОР", "functor", 3},   {"ОПЕР", "op", 3},
    {"СЛОЖ", "add", 3},         {"УМНОЖ", "mult", 3},        {"ВЫВПРЕД", "listing", 1},
    {"УДАЛ", "retract", 1},     {"ЛИНЗАВ", "lindep", 4},     {"ВВОДКОД0", "get0", 1},
    {"ОЧИСТИТЬ", "clrscr", 0},  {"ТРАС", "trace", 0},        {"НЕТРАС", "notrace", 0},
    {"КВАДЗАВ", "sqrdep", 2},   {"ЗАПИСЬ_В", "tell", 1},     {"ЧТЕНИЕ_ИЗ", "see", 1},
    {"ЦВЕТ", "color", 2},       {"КООРД", "coord", 2},       {"ВЫЧ", "eval", 1},
    {"ДОБКОН", "assertz", 1},   {"ТОЧКА", "pixel", 3},       {"ЛИНИЯ", "line", 5},
    {"ПРЯМОУГ", "rectangle", 6}, {"ОКРУЖ", "circle", 4},     {"ЭЛЛИПС", "ellipse", 5},
    {"ДУГА", "arc", 9},         {"ЗАКРАСКА", "floodfill", 4}, {"ВВОДСИМВ", "readatom", 1},
    {"БУКВА", "letter", 2},     {"ЦИФРА", "digit", 2},       {"СЦЕПЛЕН", "concat", 3},
    {"КОПИР", "copy", 4},       {"ДЛИНА", "length", 2},      {"СЛУЧ", "random", 1},
    {"БАЗА", "base", 0},        {"НЕПЕРЕМ", "nonvar", 1},    {"АТОМАР", "atomic", 1},
    {"ВВОДКОД", "get", 1},      {"СТОП", "stop", 0},         {"ЗАПИСЬ_КОН", "told", 0},
    {"ЧТЕНИЕ_КОН", "seen", 0},  {"ВЫХОД", "quit", 0},        {"УСТ_ВРЕМЯ", "settime", 0},
    {"ЧИТ_ВРЕМЯ", "gettime", 1}, {"КЛОЗ", "clause", 2},
};

constexpr const char* kFunctions[8] = {"exp", "ln", "sqrt", "sin", "cos", "arctan", "trunc", "round"};

}  // namespace

void Interpreter::fillBuiltinTable() {
    Atom* dummy = intern("DUMMY");
    for (auto& s : builtins) s = BuiltinSlot{0, dummy};
    auto put = [&](int slot, const char* utf8, uint8_t arity) {
        Atom* a = intern(cp(utf8));
        builtins[slot] = BuiltinSlot{arity, a};
        if (a->builtinSlot == 0) a->builtinSlot = static_cast<int16_t>(slot);
    };
    for (int i = 0; i < 65; ++i) put(i + 1, kNames[i].russian, kNames[i].arity);
    for (int i = 0; i < 8; ++i) put(66 + i, kFunctions[i], 1);
    for (int i = 0; i < 65; ++i) {
        if (kNames[i].english) put(74 + i, kNames[i].english, kNames[i].arity);
    }
    // Empty slots hold no name at all, so no atom can match them (not even "DUMMY").
    builtins[92] = BuiltinSlot{0, nullptr};
    for (int s = 139; s <= kBuiltinSlots; ++s) builtins[s] = BuiltinSlot{0, nullptr};
    builtins[0] = BuiltinSlot{0, nullptr};
}

int Interpreter::lookupBuiltin(const Atom* a) const {
    int s = a ? a->builtinSlot : 0;
    if (s <= 0) return 0;
    return s > 73 ? s - 73 : s;
}

void Interpreter::markBuiltin(Node* s) {
    int code = lookupBuiltin(s->functor);
    if (code == 0) {
        int op = findOperator(s->functor);
        if (op >= 1 && op <= kBuiltinOps) code = kBiOperatorBase + op;
    }
    if (code) {
        s->kind = term::NK_BUILTIN;
        s->code = static_cast<int16_t>(code);
    }
}

}  // namespace korventa
