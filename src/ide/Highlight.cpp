/*
 * Colours one line of program text by painting attributes in layers, later layers replacing
 * earlier ones. The keyword table is written in UTF-8 and converted once to CP866, so that matches
 * can be counted in bytes of the line, one per character. Each line is then searched for every
 * keyword in turn. A keyword's place in the table decides whether it must stand alone as a word,
 * so the order of the table is part of the behaviour.
 */
#include "ide/Highlight.h"

#include <iterator>

#include "ide/Editor.h"
#include "platform/Cp866.h"

namespace korventa::ide {

namespace {

// The table as the system has always had it, by number from 1: the Russian built-in names
// (whole words), a few more Russian names, the English names, then operators and punctuation
// (anywhere).
constexpr const char* kKeywordsUtf8[] = {
    // 1-52: whole words only
    "ЛОЖЬ", "ДОБ", "ДОБНАЧ", "ПЕРЕМ", "ВЕЩЕСТ", "ВЫП", "ЗАГРУЗ", "АТОМ", "ЦЕЛ", "АТОМ",
    "СТРОКАЦЕЛ", "СТРОКАСПИС", "ПС", "ВЫВКОД", "ВВОД", "ВЫВОД", "ПРОБЕЛЫ", "КУРСОР", "НЕ",
    "ГРАФИКА", "ТЕКСТ", "АРГ", "ФУНКТОР", "ОПЕР", "СЛОЖ", "УМНОЖ", "ВЫВПРЕД", "УДАЛ", "ЛИНЗАВ",
    "ВВОДКОД0", "ОЧИСТИТЬ", "ТРАС", "КВАДЗАВ", "ЗАПИСЬ_В", "ЧТЕНИЕ_ИЗ", "СЛУЧ", "ЦВЕТ", "КООРД",
    "ВЫЧ", "ДОБКОН", "ТОЧКА", "ЛИНИЯ", "ПРЯМОУГ", "ОКРУЖ", "ЭЛЛИПС", "ДУГА", "ЗАКРАСКА",
    "БУКВА", "ЦИФРА", "СЦЕПЛЕН", "КОПИР", "ДЛИНА",
    // 53-66: anywhere
    "СЛУЧ", "СЛЕД", "НЕСЛЕД", "БАЗА", "НЕПЕРЕМ", "АТОМАР", "ВВОДКОД", "СТОП", "ЗАПИСЬ_КОН",
    "ЧТЕНИЕ_КОН", "ВЫХОД", "УСТ_ВРЕМЯ", "ЧИТ_ВРЕМЯ", "КЛОЗ",
    // 67-142
    "cut", "fail", "assert", "asserta", "var", "nonvar", "call", "atom", "integer", "atomic",
    "name", "consult", "nl", "put", "read", "write", "tab", "cursor", "readatom", "assertz",
    "arg", "functor", "op", "base", "listing", "retract", "quit", "get0", "get", "clrscr",
    "trace", "notrace", "stop", "tell", "told", "see", "seen", "random", "not", "round", "spy",
    "nospy", "mod", "settime", "gettime", "eval", "sqrt", "sin", "cos", "arctan", "exp", "ln",
    "trunc", "length", "clause", "real", "textint", "initgraph", "closegraph", "add", "mult",
    "lindep", "sqrdep", "color", "coord", "pixel", "line", "rectangle", "circle", "ellipse",
    "arc", "floodfill", "letter", "digit", "concat", "copy",
    // 143-167
    "<", "=<", ">", "=>", "==", "\\==", "=..", ";", "\\=", "=", ",", "+", "-", "*", "/", ":-",
    "!", "#9", ",", ".", "[", "]", "'", "(", ")",
};
// This checks only the count. An entry added or removed among the first 52 also moves the
// whole-word boundary, so kWholeWordKeywords has to change with it.
static_assert(std::size(kKeywordsUtf8) == kKeywordCount);

}  // namespace

// The table is built on the first call and shared by later ones; the reference stays valid until
// the program ends.
const std::array<std::string, kKeywordCount>& keywords() {
    static const std::array<std::string, kKeywordCount> table = [] {
        std::array<std::string, kKeywordCount> t;
        for (size_t i = 0; i < kKeywordCount; ++i) t[i] = platform::utf8ToCp866(kKeywordsUtf8[i]);
        return t;
    }();
    return table;
}

void characterAttributes(std::string_view line, bool highlighting, std::vector<uint8_t>& out) {
    // Replaces whatever the caller's vector held, so one vector can be reused from line to line.
    out.assign(line.size(), kRowTextAttr);
    if (!highlighting) return;
    for (size_t i = 0; i < line.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(line[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out[i] = kLetterAttr;
    }
    const auto& table = keywords();
    // Runs after the letters so that keywords written in Latin letters override the dimming. All
    // keywords paint the same attribute, so overlaps such as "=" inside "==" do no harm.
    for (size_t k = 0; k < kKeywordCount; ++k) {
        const std::string& word = table[k];
        const bool wholeWord = k < kWholeWordKeywords;
        for (size_t at = line.find(word); at != std::string_view::npos;
             at = line.find(word, at + word.size())) {
            const size_t end = at + word.size();
            // The line's start and end count as word boundaries. Keywords past the first 52 skip
            // this test: in "executed" the characters 3 to 5 are painted as "cut".
            if (wholeWord && ((at > 0 && isNameChar(static_cast<uint8_t>(line[at - 1]))) ||
                              (end < line.size() && isNameChar(static_cast<uint8_t>(line[end])))))
                continue;
            for (size_t i = at; i < end; ++i) out[i] = kKeywordAttr;
        }
    }
}

}  // namespace korventa::ide
