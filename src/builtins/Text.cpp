// Text built-ins: an atom's name as a text of CP866 characters, positions from 0.
#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

namespace {

// Only concatenation applies this limit, through its own cut lambda.
constexpr size_t kMaxText = 255;

bool letterNoUnderscore(uint8_t c) { return c != '_' && isLetter(c); }

// The piece of t from 1-based index i of length n: i below 1 counts as 1, an index past the
// end gives the empty text, a negative n counts as 0.
std::string substring(const std::string& t, int i, int n) {
    // The start is clamped before the size test, and the test must come before substr, which
    // throws when the start lies past the end. A length running past the end yields just what is
    // left: "abc" from 3 for 5 gives "c".
    if (i < 1) i = 1;
    if (n < 0) n = 0;
    if (static_cast<size_t>(i) > t.size()) return {};
    return t.substr(static_cast<size_t>(i - 1), static_cast<size_t>(n));
}

}  // namespace

// Interning the text and making the node can each leave an error set, so both are checked before
// unifying. A false result therefore means either a failed match or a pending error.
bool Interpreter::deliverAtom(Node* target, const std::string& text) {
    Atom* a = intern(text);
    if (hasError()) return false;
    Node* n = newAtomNode(a);
    if (hasError()) return false;
    return unify(target, n);
}

// letter and digit: the place of the first letter (not "_") or digit, or whether one is at a
// given place.
void Interpreter::biLetter(Activation& act) {
    Node* a1 = goalArg1;
    Node* a2 = goalArg2;
    if (a1->kind != NK_ATOM) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    const std::string& s = a1->atom->name;
    // One body serves both goals, told apart by the goal's code. For "_a1" with an unbound second
    // argument, letter delivers 1 and digit delivers 2.
    bool letter = act.G->code == kBiLetter;
    auto pass = [&](uint8_t c) { return letter ? letterNoUnderscore(c) : isDigit(c); };
    if (a2->kind == NK_INT) {
        int p = a2->ival;
        // The range test guards the indexing, so a position outside the name, negative ones
        // included, makes the goal fail without raising an error.
        successFlag = p >= 0 && p < static_cast<int>(s.size()) &&
                      pass(static_cast<uint8_t>(s[static_cast<size_t>(p)]));
    } else if (a2->kind == NK_VAR) {
        for (size_t i = 0; i < s.size(); ++i)
            if (pass(static_cast<uint8_t>(s[i]))) {
                successFlag = deliverInt(a2, static_cast<int32_t>(i));
                return;
            }
        successFlag = false;
    } else {
        raiseWithChain(kErrBuiltinArgs);
    }
}

void Interpreter::biLength(Activation&) {
    Node* a1 = goalArg1;
    Node* a2 = goalArg2;
    if (a1->kind != NK_ATOM) {
        raiseWithChain(kErrBuiltinArgs);
    } else if (a2->kind == NK_INT) {
        successFlag = static_cast<int>(a1->atom->name.size()) == a2->ival;
    } else if (a2->kind == NK_VAR) {
        successFlag = deliverInt(a2, static_cast<int32_t>(a1->atom->name.size()));
    } else {
        raiseWithChain(kErrBuiltinArgs);
    }
}

void Interpreter::biConcat(Activation& act) {
    Node* a1 = goalArg1;
    Node* a2 = goalArg2;
    // May be null when the goal has fewer arguments; the lambdas below test for that, so such a
    // goal ends in the argument error.
    Node* a3 = nthArg(act.G, 3);
    auto text = [](Node* n) { return n && n->kind == NK_ATOM; };
    auto unboundVar = [](Node* n) { return n && n->kind == NK_VAR; };  // run-time, unbound
    auto cut = [](std::string s) {
        if (s.size() > kMaxText) s.resize(kMaxText);
        return s;
    };
    if (text(a1) && text(a2) && text(a3)) {
        // The joined text is cut before comparing: 200 and 100 characters are compared as their
        // first 255.
        successFlag = cut(a1->atom->name + a2->atom->name) == a3->atom->name;
    } else if (text(a1) && text(a2) && unboundVar(a3)) {
        successFlag = deliverAtom(a3, cut(a1->atom->name + a2->atom->name));
    } else if (text(a1) && unboundVar(a2) && text(a3)) {
        const std::string& A = a1->atom->name;
        const std::string& C = a3->atom->name;
        // A prefix longer than C gets back a shorter piece, so it compares unequal and the goal
        // fails.
        if (substring(C, 1, static_cast<int>(A.size())) != A) {
            successFlag = false;
            return;
        }
        successFlag = deliverAtom(a2, C.size() > A.size() ? C.substr(A.size()) : std::string());
    } else if (unboundVar(a1) && text(a2) && text(a3)) {
        const std::string& B = a2->atom->name;
        const std::string& C = a3->atom->name;
        // The 1-based start of the suffix: for C "abcde" and B "de" it is 5 - 2 + 1 = 4, and a1
        // receives "abc". The size test below also keeps the later unsigned subtraction from
        // wrapping.
        int from = static_cast<int>(C.size()) - static_cast<int>(B.size()) + 1;
        if (B.size() > C.size() || substring(C, from, static_cast<int>(B.size())) != B) {
            successFlag = false;
            return;
        }
        successFlag = deliverAtom(a1, C.substr(0, C.size() - B.size()));
    } else {
        raiseWithChain(kErrBuiltinArgs);
    }
}

void Interpreter::biCopy(Activation& act) {
    Node* a1 = goalArg1;
    Node* a2 = goalArg2;
    Node* a3 = nthArg(act.G, 3);
    Node* a4 = nthArg(act.G, 4);
    if (!a3 || !a4) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    // An empty name makes the goal fail before anything else is looked at.
    if ((a1->kind == NK_ATOM && a1->atom->name.empty()) ||
        (a4->kind == NK_ATOM && a4->atom->name.empty())) {
        successFlag = false;
        return;
    }
    bool sText = a1->kind == NK_ATOM, subText = a4->kind == NK_ATOM;
    bool subFree = a4->kind == NK_VAR;
    bool pKnown = a2->kind == NK_INT, pFree = a2->kind == NK_VAR;
    bool nKnown = a3->kind == NK_INT, nFree = a3->kind == NK_VAR;
    if (!sText) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    const std::string& S = a1->atom->name;
    // Positions count from 0 in the goal and from 1 in substring, hence the + 1. A negative
    // position reads from the start, and one past the end gives the empty text.
    if (pKnown && nKnown && subText) {
        successFlag = substring(S, a2->ival + 1, a3->ival) == a4->atom->name;
    } else if (pKnown && nKnown && subFree) {
        successFlag = deliverAtom(a4, substring(S, a2->ival + 1, a3->ival));
    } else if (pKnown && nFree && subText) {
        const std::string& sub = a4->atom->name;
        successFlag = substring(S, a2->ival + 1, static_cast<int>(sub.size())) == sub &&
                      deliverInt(a3, static_cast<int32_t>(sub.size()));
    } else if (pFree && (nKnown || nFree) && subText) {
        const std::string& sub = a4->atom->name;
        int n = nKnown ? a3->ival : static_cast<int>(sub.size());
        // Only the first match is delivered. With "banana" and "na", a free length gives position
        // 2; a known length of 3 compares "nan" there and matches at 4, where the end shortens the
        // piece to "na".
        for (int j = 1; j <= static_cast<int>(S.size()); ++j) {
            if (substring(S, j, n) == sub) {
                successFlag = deliverInt(a2, j - 1);
                if (successFlag && nFree) successFlag = deliverInt(a3, n);
                return;
            }
        }
        successFlag = false;
    } else {
        raiseWithChain(kErrBuiltinArgs);
    }
}

}  // namespace korventa
