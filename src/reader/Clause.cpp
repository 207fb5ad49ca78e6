// Clause conversion: numbering a clause's variables as they are read, linking the parsed terms
// into a head with its chain of body goals, and marking every goal that must be instantiated
// against a frame before it is used.
#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

Node* Interpreter::clauseVariable(const std::string& name) {
    int k = 0;
    if (name != "_") {
        for (int i = 1; i <= queryVarCount; ++i)
            if (varNames[i] == name) {
                k = i;
                break;
            }
    }
    if (k == 0) {
        if (queryVarCount == kMaxVars) {
            errorCode = kErrTooManyVariables;
            return nullptr;
        }
        k = ++queryVarCount;
        varNames[k] = name;
        if (queryVarCount > maxVars) maxVars = queryVarCount;
    }
    Node* v = newNode(NK_CVAR);
    v->varno = static_cast<uint8_t>(k);
    return v;
}

// The assignment keeps its clause variables for the evaluator only as a goal of its own: an
// "is" term inside another goal's arguments is data like any other, and is copied with it.
bool Interpreter::needsCopy(const Node* t, bool goal) const {
    if (isBuiltinKind(t->kind) &&
        (t->code == kBiAssert || t->code == kBiAsserta || t->code == kBiEval ||
         t->code == kBiAssertz))
        return true;
    if (t->kind == NK_STRUCT || t->kind == NK_STRUCT_V ||
        (isBuiltinKind(t->kind) && !(goal && t->code == kBiIs))) {
        for (const Node* a = t->args; a; a = a->link)
            if (needsCopy(a, false)) return true;
        return false;
    }
    return t->kind == NK_CVAR;
}

Node* Interpreter::assembleClause(Node** terms, int n) {
    bool faulty = n == 0;
    for (int k = n - 1; k >= 0; --k) {
        Node* t = terms[k];
        if (t->kind == NK_ATOM) {
            t = newStruct(t->atom, nullptr);
            if (hasError()) return nullptr;
            terms[k] = t;
        } else if (t->kind != NK_STRUCT && t->kind != NK_BUILTIN) {
            faulty = true;
        }
        t->link = k + 1 < n ? terms[k + 1] : nullptr;
    }
    if (!faulty) {
        Node* head = terms[0];
        // The body follows the head through its link, until the clause is stored.
        if (head->kind != NK_STRUCT && !(head->kind == NK_BUILTIN && isQuery)) {
            faulty = true;
        }
    }
    if (faulty) {
        errorCode = kErrClauseHead;
        return nullptr;
    }
    for (int k = 0; k < n; ++k) {
        Node* t = terms[k];
        if (isBuiltinKind(t->kind) &&
            (t->functor == callAtom || t->functor == callRuAtom || t->functor == commaAtom)) {
            t->kind = NK_BUILTIN_V;
        } else if (t->kind == NK_BUILTIN && needsCopy(t, true)) {
            t->kind = NK_BUILTIN_V;
        } else if (t->kind == NK_STRUCT && needsCopy(t, true)) {
            t->kind = NK_STRUCT_V;
        }
    }
    return terms[0];
}

}  // namespace korventa
