// Built-in numbers: a slot of the built-in name table (Russian name, English name), and the
// predefined operators that act as built-ins, numbered 100 + their place in the operator table.
#pragma once

#include <cstdint>

namespace korventa {

constexpr int16_t kBiCut = 1;           // !, cut
constexpr int16_t kBiFail = 2;          // ЛОЖЬ, fail
constexpr int16_t kBiAssert = 3;        // ДОБ, assert
constexpr int16_t kBiAsserta = 4;       // ДОБНАЧ, asserta
constexpr int16_t kBiVar = 5;           // ПЕРЕМ, var
constexpr int16_t kBiReal = 6;          // ВЕЩЕСТ, real
constexpr int16_t kBiCall = 7;          // ВЫП, call
constexpr int16_t kBiAtom = 8;          // АТОМ, atom
constexpr int16_t kBiInteger = 9;       // ЦЕЛ, integer
constexpr int16_t kBiTextInt = 10;      // СТРОКАЦЕЛ, textint
constexpr int16_t kBiName = 11;         // СТРОКАСПИС, name
constexpr int16_t kBiConsult = 12;      // ЗАГРУЗ, consult
constexpr int16_t kBiNl = 13;           // ПС, nl
constexpr int16_t kBiPut = 14;          // ВЫВКОД, put
constexpr int16_t kBiRead = 15;         // ВВОДЦЕЛ, read
constexpr int16_t kBiWrite = 16;        // ВЫВОД, write
constexpr int16_t kBiTab = 17;          // ПРОБЕЛЫ, tab
constexpr int16_t kBiCursor = 18;       // КУРСОР, cursor
constexpr int16_t kBiNegation = 19;     // НЕttt, no English name
constexpr int16_t kBiInitGraph = 20;    // ГРАФИКА, initgraph
constexpr int16_t kBiCloseGraph = 21;   // ТЕКСТ, closegraph
constexpr int16_t kBiArg = 22;          // АРГ, arg
constexpr int16_t kBiFunctor = 23;      // ФУНКТОР, functor
constexpr int16_t kBiOp = 24;           // ОПЕР, op
constexpr int16_t kBiAdd = 25;          // СЛОЖ, add
constexpr int16_t kBiMult = 26;         // УМНОЖ, mult
constexpr int16_t kBiListing = 27;      // ВЫВПРЕД, listing
constexpr int16_t kBiRetract = 28;      // УДАЛ, retract
constexpr int16_t kBiLinDep = 29;       // ЛИНЗАВ, lindep
constexpr int16_t kBiGet0 = 30;         // ВВОДКОД0, get0
constexpr int16_t kBiClrScr = 31;       // ОЧИСТИТЬ, clrscr
constexpr int16_t kBiTrace = 32;        // ТРАС, trace
constexpr int16_t kBiNoTrace = 33;      // НЕТРАС, notrace
constexpr int16_t kBiSqrDep = 34;       // КВАДЗАВ, sqrdep
constexpr int16_t kBiTell = 35;         // ЗАПИСЬ_В, tell
constexpr int16_t kBiSee = 36;          // ЧТЕНИЕ_ИЗ, see
constexpr int16_t kBiColor = 37;        // ЦВЕТ, color
constexpr int16_t kBiCoord = 38;        // КООРД, coord
constexpr int16_t kBiEval = 39;         // ВЫЧ, eval
constexpr int16_t kBiAssertz = 40;      // ДОБКОН, assertz
constexpr int16_t kBiPixel = 41;        // ТОЧКА, pixel
constexpr int16_t kBiLine = 42;         // ЛИНИЯ, line
constexpr int16_t kBiRectangle = 43;    // ПРЯМОУГ, rectangle
constexpr int16_t kBiCircle = 44;       // ОКРУЖ, circle
constexpr int16_t kBiEllipse = 45;      // ЭЛЛИПС, ellipse
constexpr int16_t kBiArc = 46;          // ДУГА, arc
constexpr int16_t kBiFloodFill = 47;    // ЗАКРАСКА, floodfill
constexpr int16_t kBiReadAtom = 48;     // ВВОДСИМВ, readatom
constexpr int16_t kBiLetter = 49;       // БУКВА, letter
constexpr int16_t kBiDigit = 50;        // ЦИФРА, digit
constexpr int16_t kBiConcat = 51;       // СЦЕПЛЕН, concat
constexpr int16_t kBiCopy = 52;         // КОПИР, copy
constexpr int16_t kBiLength = 53;       // ДЛИНА, length
constexpr int16_t kBiRandom = 54;       // СЛУЧ, random
constexpr int16_t kBiBase = 55;         // БАЗА, base
constexpr int16_t kBiNonVar = 56;       // НЕПЕРЕМ, nonvar
constexpr int16_t kBiAtomic = 57;       // АТОМАР, atomic
constexpr int16_t kBiGet = 58;          // ВВОДКОД, get
constexpr int16_t kBiStop = 59;         // СТОП, stop
constexpr int16_t kBiTold = 60;         // ЗАПИСЬ_КОН, told
constexpr int16_t kBiSeen = 61;         // ЧТЕНИЕ_КОН, seen
constexpr int16_t kBiQuit = 62;         // ВЫХОД, quit
constexpr int16_t kBiSetTime = 63;      // УСТ_ВРЕМЯ, settime
constexpr int16_t kBiGetTime = 64;      // ЧИТ_ВРЕМЯ, gettime
constexpr int16_t kBiClause = 65;       // КЛОЗ, clause

// The evaluable functions, 66 to 73.
constexpr int16_t kBiExp = 66;          // exp
constexpr int16_t kBiLn = 67;           // ln
constexpr int16_t kBiSqrt = 68;         // sqrt
constexpr int16_t kBiSin = 69;          // sin
constexpr int16_t kBiCos = 70;          // cos
constexpr int16_t kBiArcTan = 71;       // arctan
constexpr int16_t kBiTrunc = 72;        // trunc
constexpr int16_t kBiRound = 73;        // round
constexpr int16_t kBiFirstFunction = kBiExp;
constexpr int16_t kBiLastFunction = kBiRound;

// The predefined operators, 101 to 124: the operator in place p of the table is 100 + p.
constexpr int16_t kBiOperatorBase = 100;
constexpr int16_t kBiCutOp = 101;       // ! (never produced: the name table has it as 1)
constexpr int16_t kBiOr = 102;          // ;
constexpr int16_t kBiUnify = 103;       // =
constexpr int16_t kBiNotUnify = 104;    // \=
constexpr int16_t kBiLess = 105;        // <
constexpr int16_t kBiLessEq = 106;      // =<
constexpr int16_t kBiGreater = 107;     // >
constexpr int16_t kBiGreaterEq = 108;   // >=
constexpr int16_t kBiSame = 109;        // ==
constexpr int16_t kBiNotSame = 110;     // \==
constexpr int16_t kBiUniv = 111;        // =..
constexpr int16_t kBiAnd = 112;         // ,
constexpr int16_t kBiPlus = 113;        // +
constexpr int16_t kBiMinus = 114;       // -
constexpr int16_t kBiTimes = 115;       // *
constexpr int16_t kBiDivide = 116;      // /
constexpr int16_t kBiMod = 117;         // mod
constexpr int16_t kBiSpyRu = 118;       // СЛЕД, the Russian spy
constexpr int16_t kBiNoSpyRu = 119;     // НЕСЛЕД, the Russian nospy
constexpr int16_t kBiNeck = 120;        // :-
constexpr int16_t kBiIs = 121;          // is
constexpr int16_t kBiSpy = 122;         // spy
constexpr int16_t kBiNoSpy = 123;       // nospy
constexpr int16_t kBiIsRu = 124;        // ЕСТЬ, the Russian is

// The built-in table holds one entry a number, 0 to the last operator's.
constexpr int16_t kBuiltinNumbers = kBiIsRu + 1;
// In the name table an English name stands this many slots after its Russian twin.
constexpr int kEnglishSlotOffset = kBiLastFunction;

}  // namespace korventa
