// The operator table: the 24 operators every run starts with, and the matching of symbol runs
// against it. Symbolic names carry their trailing blank, which is what lets a run be matched as
// a whole name and not as a prefix of a longer one.
#include "toplevel/Interpreter.h"

namespace korventa {

namespace {

struct BuiltinOp {
    const char* name;
    uint8_t leftPri, rightPri, opType;
};

constexpr BuiltinOp kBuiltinOpTable[kBuiltinOps] = {
    {"!", 40, 40, 2},    {"; ", 253, 255, 2}, {"= ", 40, 40, 2},   {"\\= ", 40, 40, 2},
    {"< ", 40, 40, 2},   {"=< ", 40, 40, 2},  {"> ", 40, 40, 2},   {">= ", 40, 40, 2},
    {"== ", 40, 40, 2},  {"\\== ", 40, 40, 2}, {"=.. ", 50, 50, 2}, {", ", 251, 252, 2},
    {"+ ", 31, 30, 2},   {"- ", 31, 30, 2},   {"* ", 21, 20, 2},   {"/ ", 21, 20, 2},
    {"mod", 10, 10, 2},  {"СЛЕД", 0, 251, 1}, {"НЕСЛЕД", 0, 251, 1}, {":- ", 255, 254, 2},
    {"is", 40, 40, 2},   {"spy", 0, 251, 1},  {"nospy", 0, 251, 1}, {"ЕСТЬ", 40, 40, 2},
};

// Characters that end a symbol run.
bool runDelimiter(uint8_t c) {
    return isLetter(c) || isDigit(c) || c == ' ' || c == '"' ||
           c == '\'' || c == '(' || c == ')' || c == ',' || c == ';' || c == '[' || c == ']' ||
           c == '_';
}

}  // namespace

void Interpreter::resetOperators() {
    // Backwards, so that a name placed twice keeps its first place.
    for (int i = kBuiltinOps - 1; i >= 0; --i) {
        const BuiltinOp& b = kBuiltinOpTable[i];
        opTable[i + 1] = OpEntry{b.leftPri, b.rightPri, b.opType, intern(cp(b.name))};
        opTable[i + 1].atom->operatorSlot = static_cast<uint8_t>(i + 1);
    }
    for (int i = kBuiltinOps + 1; i <= kMaxOps; ++i) opTable[i] = OpEntry{};
    opCount = kBuiltinOps;
}

int Interpreter::findOperator(const Atom* a) const {
    for (int i = 1; i <= opCount; ++i)
        if (opTable[i].atom == a) return i;
    return 0;
}

void Interpreter::applyOperator(int entry) {
    const OpEntry& e = opTable[entry];
    tok.kind = TK_OPERATOR;
    tok.atom = e.atom;
    tok.leftPri = e.leftPri;
    tok.rightPri = e.rightPri;
    tok.opType = e.opType;
    if (entry <= kBuiltinOps) {
        tok.isBuiltin = true;
        tok.code = static_cast<int16_t>(kBiOperatorBase + entry);
    } else {
        tok.isBuiltin = false;
        tok.code = 0;
    }
}

int Interpreter::matchSymbolRun() {
    bool candidate[kMaxOps + 1];
    for (int i = 1; i <= opCount; ++i) candidate[i] = true;
    auto anyLeft = [&] {
        for (int i = 1; i <= opCount; ++i)
            if (candidate[i]) return true;
        return false;
    };
    size_t j = 1;
    for (;;) {
        for (int i = 1; i <= opCount; ++i) {
            if (!candidate[i]) continue;
            const std::string& n = opTable[i].atom->name;
            if (j > n.size() || static_cast<uint8_t>(n[j - 1]) != curChar) candidate[i] = false;
        }
        if (!anyLeft()) return 0;
        advanceChar();
        if (runDelimiter(curChar)) {
            if (j < term::kMaxAtomLength) {
                for (int i = 1; i <= opCount; ++i) {
                    if (!candidate[i]) continue;
                    const std::string& n = opTable[i].atom->name;
                    if (j + 1 > n.size() || n[j] != ' ') candidate[i] = false;
                }
            }
            break;
        }
        if (j == term::kMaxAtomLength) break;
        ++j;
    }
    for (int i = 1; i <= opCount; ++i)
        if (candidate[i]) return i;
    return 0;
}

}  // namespace korventa
