// The built-in table: one entry a built-in number, with its names, its arity, the arguments its
// handler takes as given and the handler itself. Everything else is made from it: the name
// table's 168 slots (the Russian names first, the evaluable functions, then the English twins 73
// slots further on, so that a name's number is its slot, or slot - 73 for an English name) and
// the dispatcher's index. A new built-in is one entry here and one handler.
#include <array>

#include "toplevel/Interpreter.h"

namespace korventa {

namespace {

using Entry = Interpreter::BuiltinEntry;
using I = Interpreter;

// Numbers as they stand in the entries; every other number up to kBiIsRu is not implemented.
struct Numbered {
    int16_t number;
    Entry entry;
};

// Names are UTF-8 here and CP866 in the name table. The operators' names are those of their
// places in the operator table, which gives them their numbers; they are not in the name table.
constexpr Numbered kEntries[] = {
    {kBiCut, {"!", "cut", 0, 0, false, &I::biCut}},
    {kBiFail, {"ЛОЖЬ", "fail", 0, 0, false, &I::biFail}},
    {kBiAssert, {"ДОБ", "assert", 1, 0, false, &I::biAssertz}},
    {kBiAsserta, {"ДОБНАЧ", "asserta", 1, 0, false, &I::biAsserta}},
    {kBiVar, {"ПЕРЕМ", "var", 1, 1, true, &I::biVar}},
    {kBiReal, {"ВЕЩЕСТ", "real", 1, 1, true, &I::biReal}},
    {kBiCall, {"ВЫП", "call", 1, 0, false, &I::biCall}},
    {kBiAtom, {"АТОМ", "atom", 1, 1, true, &I::biAtom}},
    {kBiInteger, {"ЦЕЛ", "integer", 1, 1, true, &I::biInteger}},
    {kBiTextInt, {"СТРОКАЦЕЛ", "textint", 2, 2, false, &I::biTextInt}},
    {kBiName, {"СТРОКАСПИС", "name", 2, 2, false, &I::biName}},
    {kBiConsult, {"ЗАГРУЗ", "consult", 1, 1, false, &I::biConsult}},
    {kBiNl, {"ПС", "nl", 0, 0, false, &I::biNl}},
    {kBiPut, {"ВЫВКОД", "put", 1, 1, false, &I::biPut}},
    {kBiRead, {"ВВОДЦЕЛ", "read", 1, 1, false, &I::biRead}},
    {kBiWrite, {"ВЫВОД", "write", 1, 1, false, &I::biWrite}},
    {kBiTab, {"ПРОБЕЛЫ", "tab", 1, 1, false, &I::biTab}},
    {kBiCursor, {"КУРСОР", "cursor", 2, 2, false, &I::biCursor}},
    {kBiNegation, {"НЕttt", nullptr, 1, 0, false, &I::biNotImplemented}},
    {kBiInitGraph, {"ГРАФИКА", "initgraph", 0, 0, false, &I::biInitGraph}},
    {kBiCloseGraph, {"ТЕКСТ", "closegraph", 0, 0, false, &I::biCloseGraph}},
    {kBiArg, {"АРГ", "arg", 3, 0, true, &I::biArg}},
    {kBiFunctor, {"ФУНКТОР", "functor", 3, 0, true, &I::biFunctor}},
    {kBiOp, {"ОПЕР", "op", 3, 2, false, &I::biOp}},
    {kBiAdd, {"СЛОЖ", "add", 3, 0, false, &I::biSumProduct}},
    {kBiMult, {"УМНОЖ", "mult", 3, 0, false, &I::biSumProduct}},
    {kBiListing, {"ВЫВПРЕД", "listing", 1, 1, false, &I::biListing}},
    {kBiRetract, {"УДАЛ", "retract", 1, 1, false, &I::biRetract}},
    {kBiLinDep, {"ЛИНЗАВ", "lindep", 4, 0, false, &I::biLinDep}},
    {kBiGet0, {"ВВОДКОД0", "get0", 1, 1, false, &I::biGet}},
    {kBiClrScr, {"ОЧИСТИТЬ", "clrscr", 0, 0, false, &I::biClrScr}},
    {kBiTrace, {"ТРАС", "trace", 0, 0, false, &I::biTrace}},
    {kBiNoTrace, {"НЕТРАС", "notrace", 0, 0, false, &I::biTrace}},
    {kBiSqrDep, {"КВАДЗАВ", "sqrdep", 2, 2, false, &I::biSqrDep}},
    {kBiTell, {"ЗАПИСЬ_В", "tell", 1, 1, false, &I::biTell}},
    {kBiSee, {"ЧТЕНИЕ_ИЗ", "see", 1, 1, false, &I::biSee}},
    {kBiColor, {"ЦВЕТ", "color", 2, 0, false, &I::biColor}},
    {kBiCoord, {"КООРД", "coord", 2, 0, false, &I::biCoord}},
    {kBiEval, {"ВЫЧ", "eval", 1, 0, false, &I::biNotImplemented}},
    {kBiAssertz, {"ДОБКОН", "assertz", 1, 0, false, &I::biAssertz}},
    {kBiPixel, {"ТОЧКА", "pixel", 3, 0, false, &I::biPixel}},
    {kBiLine, {"ЛИНИЯ", "line", 5, 0, false, &I::biLine}},
    {kBiRectangle, {"ПРЯМОУГ", "rectangle", 6, 0, false, &I::biRectangle}},
    {kBiCircle, {"ОКРУЖ", "circle", 4, 0, false, &I::biCircle}},
    {kBiEllipse, {"ЭЛЛИПС", "ellipse", 5, 0, false, &I::biNotImplemented}},
    {kBiArc, {"ДУГА", "arc", 9, 0, false, &I::biNotImplemented}},
    {kBiFloodFill, {"ЗАКРАСКА", "floodfill", 4, 0, false, &I::biFloodFill}},
    {kBiReadAtom, {"ВВОДСИМВ", "readatom", 1, 1, false, &I::biRead}},
    {kBiLetter, {"БУКВА", "letter", 2, 2, false, &I::biLetter}},
    {kBiDigit, {"ЦИФРА", "digit", 2, 2, false, &I::biLetter}},
    {kBiConcat, {"СЦЕПЛЕН", "concat", 3, 0, false, &I::biConcat}},
    {kBiCopy, {"КОПИР", "copy", 4, 0, false, &I::biCopy}},
    {kBiLength, {"ДЛИНА", "length", 2, 2, false, &I::biLength}},
    {kBiRandom, {"СЛУЧ", "random", 1, 1, false, &I::biRandom}},
    {kBiBase, {"БАЗА", "base", 0, 0, false, &I::biBase}},
    {kBiNonVar, {"НЕПЕРЕМ", "nonvar", 1, 1, true, &I::biNonVar}},
    {kBiAtomic, {"АТОМАР", "atomic", 1, 1, true, &I::biAtomic}},
    {kBiGet, {"ВВОДКОД", "get", 1, 1, false, &I::biGet}},
    {kBiStop, {"СТОП", "stop", 0, 0, false, &I::biStop}},
    {kBiTold, {"ЗАПИСЬ_КОН", "told", 0, 0, false, &I::biTold}},
    {kBiSeen, {"ЧТЕНИЕ_КОН", "seen", 0, 0, false, &I::biSeen}},
    {kBiQuit, {"ВЫХОД", "quit", 0, 0, false, &I::biStop}},
    {kBiSetTime, {"УСТ_ВРЕМЯ", "settime", 0, 0, false, &I::biSetTime}},
    {kBiGetTime, {"ЧИТ_ВРЕМЯ", "gettime", 1, 1, false, &I::biGetTime}},
    {kBiClause, {"КЛОЗ", "clause", 2, 2, false, &I::biClause}},

    // The evaluable functions: names for the evaluator, no goals.
    {kBiExp, {"exp", nullptr, 1, 0, false, &I::biNotImplemented}},
    {kBiLn, {"ln", nullptr, 1, 0, false, &I::biNotImplemented}},
    {kBiSqrt, {"sqrt", nullptr, 1, 0, false, &I::biNotImplemented}},
    {kBiSin, {"sin", nullptr, 1, 0, false, &I::biNotImplemented}},
    {kBiCos, {"cos", nullptr, 1, 0, false, &I::biNotImplemented}},
    {kBiArcTan, {"arctan", nullptr, 1, 0, false, &I::biNotImplemented}},
    {kBiTrunc, {"trunc", nullptr, 1, 0, false, &I::biNotImplemented}},
    {kBiRound, {"round", nullptr, 1, 0, false, &I::biNotImplemented}},

    // The predefined operators; their arity is their operator type. The arithmetic ones are
    // evaluated, never called.
    {kBiCutOp, {"!", nullptr, 2, 0, false, &I::biNotImplemented}},
    {kBiOr, {";", nullptr, 2, 2, false, &I::biOr}},
    {kBiUnify, {"=", nullptr, 2, 2, true, &I::biUnify}},
    {kBiNotUnify, {"\\=", nullptr, 2, 2, false, &I::biNotUnify}},
    {kBiLess, {"<", nullptr, 2, 2, false, &I::biCompare}},
    {kBiLessEq, {"=<", nullptr, 2, 2, false, &I::biCompare}},
    {kBiGreater, {">", nullptr, 2, 2, false, &I::biCompare}},
    {kBiGreaterEq, {">=", nullptr, 2, 2, false, &I::biCompare}},
    {kBiSame, {"==", nullptr, 2, 2, false, &I::biSame}},
    {kBiNotSame, {"\\==", nullptr, 2, 2, false, &I::biSame}},
    {kBiUniv, {"=..", nullptr, 2, 2, false, &I::biUniv}},
    {kBiAnd, {",", nullptr, 2, 0, false, &I::biAnd}},
    {kBiPlus, {"+", nullptr, 2, 0, false, &I::biNotImplemented}},
    {kBiMinus, {"-", nullptr, 2, 0, false, &I::biNotImplemented}},
    {kBiTimes, {"*", nullptr, 2, 0, false, &I::biNotImplemented}},
    {kBiDivide, {"/", nullptr, 2, 0, false, &I::biNotImplemented}},
    {kBiMod, {"mod", nullptr, 2, 0, false, &I::biNotImplemented}},
    {kBiSpyRu, {"СЛЕД", nullptr, 1, 0, false, &I::biTrace}},
    {kBiNoSpyRu, {"НЕСЛЕД", nullptr, 1, 0, false, &I::biTrace}},
    {kBiNeck, {":-", nullptr, 2, 0, false, &I::biNotImplemented}},
    {kBiIs, {"is", nullptr, 2, 0, false, &I::biAssign}},
    {kBiSpy, {"spy", nullptr, 1, 0, false, &I::biTrace}},
    {kBiNoSpy, {"nospy", nullptr, 1, 0, false, &I::biTrace}},
    {kBiIsRu, {"ЕСТЬ", nullptr, 2, 0, false, &I::biAssign}},
};

constexpr Entry kNone{nullptr, nullptr, 0, 0, false, &I::biNotImplemented};

constexpr std::array<Entry, kBuiltinNumbers> byNumber() {
    std::array<Entry, kBuiltinNumbers> table{};
    for (Entry& e : table) e = kNone;
    for (const Numbered& n : kEntries) table[static_cast<size_t>(n.number)] = n.entry;
    return table;
}

// The entries stand in rising order of their numbers, one a number, within the table; the
// name table's numbers (1 to the last function) are all there, each with its name, and only
// they have English twins.
constexpr bool entriesInOrder() {
    int16_t last = 0;
    for (const Numbered& n : kEntries) {
        if (n.number <= last || n.number >= kBuiltinNumbers) return false;
        if (n.number <= kBiLastFunction && (n.number != last + 1 || !n.entry.name)) return false;
        if (n.entry.english && n.number >= kBiFirstFunction) return false;
        last = n.number;
    }
    return true;
}
static_assert(entriesInOrder());
static_assert(kBiFirstFunction + kEnglishSlotOffset - 1 <= kBuiltinSlots);

}  // namespace

constinit const std::array<Interpreter::BuiltinEntry, kBuiltinNumbers> Interpreter::builtinTable =
    byNumber();

void Interpreter::fillBuiltinTable() {
    Atom* dummy = intern("DUMMY");
    for (auto& s : builtins) s = BuiltinSlot{0, dummy};
    auto put = [&](int slot, const char* utf8, uint8_t arity) {
        Atom* a = intern(cp(utf8));
        builtins[slot] = BuiltinSlot{arity, a};
        if (a->builtinSlot == 0) a->builtinSlot = static_cast<int16_t>(slot);
    };
    // The Russian names and the functions first, then the English twins: the atoms are made in
    // the order of their slots.
    for (int n = 1; n <= kBiLastFunction; ++n) put(n, builtinTable[n].name, builtinTable[n].arity);
    for (int n = 1; n < kBiFirstFunction; ++n) {
        const BuiltinEntry& e = builtinTable[n];
        if (e.english) put(n + kEnglishSlotOffset, e.english, e.arity);
    }
    // Empty slots hold no name at all, so no atom can match them (not even "DUMMY"): the slots
    // of the names without a twin, and those past the last twin.
    for (int n = 1; n < kBiFirstFunction; ++n)
        if (!builtinTable[n].english) builtins[n + kEnglishSlotOffset] = BuiltinSlot{0, nullptr};
    for (int s = kBiFirstFunction + kEnglishSlotOffset; s <= kBuiltinSlots; ++s)
        builtins[s] = BuiltinSlot{0, nullptr};
    builtins[0] = BuiltinSlot{0, nullptr};
}

int Interpreter::lookupBuiltin(const Atom* a) const {
    int s = a ? a->builtinSlot : 0;
    if (s <= 0) return 0;
    return s > kEnglishSlotOffset ? s - kEnglishSlotOffset : s;
}

void Interpreter::markBuiltin(Node* s) {
    int code = lookupBuiltin(s->functor);
    // Operators added by `op` come after the predefined ones and name no built-in.
    if (code == 0 && s->functor->operatorSlot) code = kBiOperatorBase + s->functor->operatorSlot;
    if (code) {
        s->kind = term::NK_BUILTIN;
        s->code = static_cast<int16_t>(code);
    }
}

}  // namespace korventa
