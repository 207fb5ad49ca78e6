// The term parser: operator precedence over two explicit stacks, operands and pending
// operators, functors and brackets. Commas at argument level and the neck split a clause into
// its goals; clause assembly (Clause.cpp) links them into the stored form.
#include "toplevel/Interpreter.h"

namespace korventa {

namespace {

// A pending operator, functor or open bracket. For a functor, argCount grows as separators are
// read, and opType holds a built-in's arity. For an operator, opType is the number of operands
// reduce takes, and argCount stays 0.
struct StackEntry {
    uint8_t kind;
    bool isBuiltin;
    Atom* atom;
    int16_t code;
    int16_t opType;
    int16_t argCount;
    int16_t leftPri, rightPri;
};

}  // namespace

// Operands lie in source order, so the arguments of the entry being reduced are the topmost ones.
// The bracket of an argument list or a list sits directly above its functor entry, which is why
// readClause looks at ops[opTop - 1].
struct Interpreter::ParseState {
    Node* operands[kMaxOperands];
    int operandCount = 0;
    // Entry 0 is the permanent open bracket that is never popped.
    StackEntry ops[kMaxOperators + 1];
    int opTop = 0;
    bool prevKindWasAtom = false;
};

bool Interpreter::pushOperand(ParseState& ps, Node* n) {
    if (ps.operandCount >= kMaxOperands) {
        errorCode = kErrTooManyElements;
        return false;
    }
    ps.operands[ps.operandCount++] = n;
    return true;
}

// On a full stack this sets errorCode and pushes no entry, so a caller that goes on must test
// hasError() first. Entries use indexes 1 to kMaxOperators.
void Interpreter::pushOperatorEntry(ParseState& ps, uint8_t kind, Atom* atom, bool isBuiltin,
                                    int16_t code, int16_t opType, int16_t leftPri,
                                    int16_t rightPri) {
    if (ps.opTop >= kMaxOperators) {
        errorCode = kErrTooComplex;
        return;
    }
    ps.ops[++ps.opTop] = StackEntry{kind, isBuiltin, atom, code, opType, 0, leftPri, rightPri};
}

// Folds the top argCount operands into one built-in node, which the caller pushes back. When a
// check fails it returns null with errorCode set and the operands untouched. Only kBiCall takes a
// number of arguments other than its arity.
Node* Interpreter::builtinGoal(Atom* atom, int16_t code, int16_t arity, int argCount,
                               ParseState& ps) {
    if (code != kBiCall && argCount != arity) {
        errorCode = kErrBuiltinArity;
        return nullptr;
    }
    if (argCount > ps.operandCount) {
        errorCode = kErrListOrOperator;
        return nullptr;
    }
    Node* t = newBuiltin(atom, code);
    Node** argv = ps.operands + ps.operandCount - argCount;
    if (code == kBiCall) {  // the arguments of call are goals: bare atoms become structures
        for (int i = 0; i < argCount; ++i)
            if (argv[i]->kind == term::NK_ATOM) argv[i] = newStruct(argv[i]->atom, nullptr);
    }
    for (int i = 0; i < argCount; ++i) argv[i]->link = i + 1 < argCount ? argv[i + 1] : nullptr;
    t->args = argCount ? argv[0] : nullptr;
    ps.operandCount -= argCount;
    return t;
}

// Replaces the top entry and its operands by one node. The entry is popped last, so after an error
// it is still on the stack, and a loop around this call must test hasError() or it would not end.
void Interpreter::reduce(ParseState& ps) {
    StackEntry& e = ps.ops[ps.opTop];
    if (ps.opTop == 0 || (e.kind != TK_FUNCTOR && e.kind != TK_OPERATOR)) {
        errorCode = kErrNothingToReduce;
        return;
    }
    Node* t;
    if (e.atom == dotAtom || e.atom == barAtom) {
        if (e.argCount > ps.operandCount) {
            errorCode = kErrListOrOperator;
            return;
        }
        int count = e.argCount;
        // "[a,b|c]" arrives with argCount 3: c becomes the tail and b the element of the first
        // cell, count drops to 1, and the loop below puts a in front, giving [a|[b|c]].
        if (e.atom == barAtom) {
            Node* tail = ps.operands[ps.operandCount - 1];
            Node* element = ps.operands[ps.operandCount - 2];
            t = consCell(element, tail);
            if (hasError()) return;
            ps.operandCount -= 2;
            count -= 2;
        } else if (count == 0) {
            // An empty pair of brackets gives the same node as an empty string literal in
            // readClause, while a list with elements ends in emptyList.
            t = newStruct(dotAtom, nullptr);
        } else {
            t = emptyList;
        }
        // Operands come off last first: for [a,b] the cell of b is built on emptyList, then the
        // cell of a on top of that.
        while (count > 0) {
            t = consCell(ps.operands[ps.operandCount - 1], t);
            if (hasError()) return;
            --ps.operandCount;
            --count;
        }
    } else {
        int argCount = e.kind == TK_OPERATOR ? e.opType : e.argCount;
        if (e.kind == TK_FUNCTOR && e.isBuiltin) {
            t = builtinGoal(e.atom, e.code, e.opType, argCount, ps);
            if (!t) return;
        } else {
            if (argCount > ps.operandCount) {
                errorCode = kErrListOrOperator;
                return;
            }
            t = e.isBuiltin ? newBuiltin(e.atom, e.code) : newStruct(e.atom, nullptr);
            // With no arguments argv points just past the top operand and must not be read, so
            // args is set to null in that case.
            Node** argv = ps.operands + ps.operandCount - argCount;
            for (int i = 0; i < argCount; ++i)
                argv[i]->link = i + 1 < argCount ? argv[i + 1] : nullptr;
            t->args = argCount ? argv[0] : nullptr;
            ps.operandCount -= argCount;
        }
    }
    if (!pushOperand(ps, t)) return;
    --ps.opTop;
}

void Interpreter::reduceToBracket(ParseState& ps) {
    while (ps.opTop > 0 && ps.ops[ps.opTop].kind != TK_LPAREN) {
        reduce(ps);
        if (hasError()) return;
    }
}

// inputPos counts from 1, so inputPos - 1 is curChar itself, the first character behind the name
// just read. Blanks may come before the bracket, but a bracket on the next line does not count.
bool Interpreter::parenFollows() const {
    for (size_t p = static_cast<size_t>(inputPos) - 1; p < inputLine.size(); ++p) {
        if (inputLine[p] == '(') return true;
        if (inputLine[p] != ' ') return false;
    }
    return false;
}

// Stacks operands and reduces by priority until the dot. Outside brackets a comma leaves its
// finished goal on the operand stack, so "p :- q, r." ends with p, q, r there, and assembleClause
// receives them in that order. After an error the input is skipped up to a dot and null is
// returned.
Node* Interpreter::readClause() {
    ParseState ps;
    neckSeen = false;
    isQuery = keyboardQuery;
    errorCode = 0;
    queryVarCount = 0;
    // Marks the end of the atom table, so that a failed clause can take back the atoms it
    // interned.
    Atom* savedTail = atoms.tail();
    // Every clause starts on the line its caller hands over: make the cursor fetch it.
    inputLine.assign(1, ' ');
    inputPos = 1;
    lineEndFlag = true;
    curChar = ' ';
    tok.kind = TK_OTHER;
    prevKind = TK_OTHER;
    operatorsOn = true;
    bracketDepth = 0;
    bracketIsArgs[0] = true;

    bool prevOperand = false;
    bool endSeen = false;
    uint8_t kind = TK_OTHER;
    for (;;) {
        nextToken();
        kind = tok.kind;
        bool operand = kind == TK_INT || kind == TK_ATOM || kind == TK_STRING || kind == TK_VAR ||
                       kind == TK_REAL;
        // A built-in name without an argument list is a complete goal at once, so the
        // operators around it take it as their operand.
        bool bareBuiltin = kind == TK_FUNCTOR && !hasError() && !parenFollows();
        // Two operands with nothing between them, as in "a b", are refused. A closing bracket also
        // ends an operand, so "f(a) b" fails too.
        if ((operand || bareBuiltin) && prevOperand) errorCode = kErrSyntax;
        if (hasError()) break;
        switch (kind) {
        case TK_INT: pushOperand(ps, newInt(tok.intValue)); break;
        case TK_REAL: pushOperand(ps, newReal(tok.realValue)); break;
        case TK_ATOM: pushOperand(ps, newAtomNode(tok.atom)); break;
        case TK_STRING: {
            const std::string& s = tok.stringText;
            Node* list = s.empty() ? newStruct(dotAtom, nullptr) : emptyList;
            // Building from the last character makes the list read forwards: "ab" gives 97, then
            // 98. The cast keeps characters above 0x7F positive.
            for (size_t i = s.size(); i-- > 0 && !hasError();)
                list = consCell(newInt(static_cast<uint8_t>(s[i])), list);
            if (!hasError()) pushOperand(ps, list);
            break;
        }
        case TK_VAR: {
            Node* v = clauseVariable(tok.nameText);
            if (v) pushOperand(ps, v);
            break;
        }
        case TK_OPERATOR:
            // A lower number binds tighter. If the waiting operator has rightPri 30, an incoming
            // leftPri of 40 reduces it first, while 30 or 20 leaves it waiting. Functors and
            // brackets stop the loop.
            while (ps.opTop > 0 && ps.ops[ps.opTop].kind == TK_OPERATOR &&
                   ps.ops[ps.opTop].rightPri < tok.leftPri) {
                reduce(ps);
                if (hasError()) break;
            }
            if (!hasError())
                pushOperatorEntry(ps, TK_OPERATOR, tok.atom, tok.isBuiltin, tok.code, tok.opType,
                                  tok.leftPri, tok.rightPri);
            break;
        case TK_FUNCTOR:
            if (bareBuiltin) {
                Node* t = builtinGoal(tok.atom, tok.code, tok.opType, 0, ps);
                if (t) pushOperand(ps, t);
            } else {
                pushOperatorEntry(ps, TK_FUNCTOR, tok.atom, true, tok.code, tok.opType, 0, 0);
            }
            break;
        case TK_LPAREN:
            // Only the bracket shows that the preceding atom is a functor, so the atom is taken
            // back off the operands and becomes an entry below the bracket. A built-in name has
            // its entry already, and prevKindWasAtom is then false.
            if (ps.operandCount > 0 && ps.prevKindWasAtom &&
                ps.operands[ps.operandCount - 1]->kind == term::NK_ATOM) {
                Atom* f = ps.operands[--ps.operandCount]->atom;
                pushOperatorEntry(ps, TK_FUNCTOR, f, false, 0, 0, 0, 0);
                if (hasError()) break;
            }
            pushOperatorEntry(ps, TK_LPAREN, nullptr, false, 0, 0, 0, 0);
            break;
        case TK_LBRACKET:
            // A list is handled as a call of dotAtom with its elements as arguments, so separators
            // and closing brackets are counted just as for a functor.
            pushOperatorEntry(ps, TK_FUNCTOR, dotAtom, false, 0, 0, 0, 0);
            if (!hasError()) pushOperatorEntry(ps, TK_LPAREN, nullptr, false, 0, 0, 0, 0);
            break;
        case TK_ARGSEP:
            reduceToBracket(ps);
            // Each separator counts the argument before it; the last argument is counted at the
            // closing bracket. Between goals of a clause there is no functor entry to count for.
            if (!hasError() && ps.opTop >= 2 && ps.ops[ps.opTop - 1].kind == TK_FUNCTOR)
                ++ps.ops[ps.opTop - 1].argCount;
            break;
        case TK_BAR:
            reduceToBracket(ps);
            if (hasError()) break;
            if (ps.opTop >= 2 && ps.ops[ps.opTop - 1].kind == TK_FUNCTOR &&
                ps.ops[ps.opTop - 1].atom == dotAtom) {
                ++ps.ops[ps.opTop - 1].argCount;
                // The changed atom tells reduce that the last operand is a tail, and makes a
                // second bar in the same brackets fail the test above.
                ps.ops[ps.opTop - 1].atom = barAtom;
            } else {
                errorCode = kErrListBar;
            }
            break;
        case TK_RPAREN:
        case TK_RBRACKET:
            reduceToBracket(ps);
            if (hasError()) break;
            if (ps.opTop == 0) {
                errorCode = kErrBrackets;
                break;
            }
            --ps.opTop;  // the open bracket
            // A plain bracket has no functor directly below it: in f((a)) the first ")" uncovers
            // the outer bracket, so nothing is reduced and a stays as the operand.
            if (ps.opTop > 0 && ps.ops[ps.opTop].kind == TK_FUNCTOR) {
                StackEntry& f = ps.ops[ps.opTop];
                // f(a,b) has one separator, and this step makes the count 2; f() stays at 0.
                if (!emptyPair) ++f.argCount;
                if (kind == TK_RBRACKET && f.atom != dotAtom && f.atom != barAtom) {
                    errorCode = kErrBrackets;
                    break;
                }
                reduce(ps);
            }
            break;
        case TK_NECK:
            // A neck typed at the prompt is refused as well, because keyboardQuery has already set
            // isQuery.
            if (neckSeen || isQuery) {
                errorCode = kErrSyntax;
                break;
            }
            while (ps.opTop > 0 && !hasError()) reduce(ps);
            neckSeen = true;
            break;
        case TK_QUERY:
            isQuery = true;
            break;
        case TK_END:
            endSeen = true;
            while (ps.opTop > 0 && !hasError()) reduce(ps);
            break;
        default:
            break;
        }
        if (hasError()) break;
        ps.prevKindWasAtom = kind == TK_ATOM;
        prevOperand = operand || bareBuiltin || kind == TK_RPAREN || kind == TK_RBRACKET;
        if (endSeen) break;
    }
    Node* head = nullptr;
    if (!hasError()) {
        head = assembleClause(ps.operands, ps.operandCount);
    }
    if (hasError()) {
        atoms.truncate(savedTail);
        // The skip to the dot below may read on: a file's error is placed where it was met.
        if (consultDepth > 0) levels[consultDepth].errorLine = levels[consultDepth].lineNumber;
        // If the failing token was the closing dot itself, skipping on would swallow the clause
        // after it.
        if (kind != TK_END && curChar != '.') {
            while (curChar != '.' && lineInputResult == LineInputEnd::Enter) {
                if (pollWanted()) {  // the skip may read a long file: keep the keys in reach
                    // The parse error is set aside so that hasError() shows only what the poll
                    // raised. Such an error ends the skip and takes the parse error's place.
                    int16_t parseError = errorCode;
                    errorCode = 0;
                    pollKeyboard();
                    if (hasError()) break;
                    errorCode = parseError;
                }
                advanceChar();
            }
        }
        return nullptr;
    }
    return head;
}

}  // namespace korventa
