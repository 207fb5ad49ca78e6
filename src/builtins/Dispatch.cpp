// The dispatcher: one case per built-in number, the helpers the cases share, and the way the
// built-ins with several solutions run the rest of the query once per solution.
#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

Node* Interpreter::nthArg(Node* goal, int n) const {
    Node* a = goal->args;
    for (int i = 1; a && i < n; ++i) a = a->link;
    return a ? deref(a) : nullptr;
}

bool Interpreter::chainRunsRound() {
    errorCode = 199;
    successFlag = false;
    return false;
}

bool Interpreter::chainMark(ChainWalk& walk, const Node* cell) {
    uint32_t c = walk.cells;
    if (c == walk.nextSeen) {
        walk.seen = cell;
        walk.nextSeen *= 2;
    }
    uint32_t nextPoll = (c | 1023) + 1;
    walk.mark = walk.nextSeen < nextPoll ? walk.nextSeen : nextPoll;
    if ((c & 1023) == 0 && pollStops()) return false;
    return true;
}

bool Interpreter::solveRest(Activation& act, Node* goals) {
    act.F = frameInit(act.F, act.E);
    if (errorCode > 0) return false;
    return solve(act.F, goals);
}

void Interpreter::builtinDatabase(int code, Activation& act) {
    switch (code) {
    case 3: case 40: assertClause(act, true); break;
    case 4: assertClause(act, false); break;
    case 28: retractClause(act); break;
    case 65: clauseBuiltin(act); break;
    case 55: baseBuiltin(); break;
    default: opBuiltin(act); break;
    }
}

void Interpreter::dispatchBuiltin(Activation& act) {
    successFlag = true;
    Node* g = act.G;
    if (g->args) {
        goalArg1 = deref(g->args);
        if (g->args->link) goalArg2 = deref(g->args->link);
    }
    int code = g->code;
    switch (code) {
    case 1: case 2: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 22: case 23:
    case 56: case 57: case 102: case 103: case 104: case 109: case 110: case 111: case 112:
        builtinControl(code, act);
        break;
    case 25: case 26: case 29: case 34: case 105: case 106: case 107: case 108: case 121:
    case 124:
        builtinArith(code, act);
        break;
    case 3: case 4: case 24: case 28: case 40: case 55: case 65:
        builtinDatabase(code, act);
        break;
    case 49: case 50: case 51: case 52: case 53:
        builtinText(code, act);
        break;
    case 54: case 59: case 62: case 63: case 64:
        builtinSystem(code, act);
        break;
    case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 27: case 30: case 31:
    case 35: case 36: case 48: case 58: case 60: case 61:
        builtinFiles(code, act);
        break;
    case 32: case 33: case 118: case 119: case 122: case 123:
        builtinTrace(code, act);
        break;
    case 20: case 21: case 37: case 38: case 41: case 42: case 43: case 44: case 45: case 46:
    case 47:
        builtinGraphics(code, act);
        break;
    default:
        errorCode = 777;
        break;
    }
}

}  // namespace korventa
