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
    errorCode = kErrMachineStack;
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
    case kBiAssert: case kBiAssertz: assertClause(act, true); break;
    case kBiAsserta: assertClause(act, false); break;
    case kBiRetract: retractClause(act); break;
    case kBiClause: clauseBuiltin(act); break;
    case kBiBase: baseBuiltin(); break;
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
    case kBiCut: case kBiFail: case kBiVar: case kBiReal: case kBiCall: case kBiAtom:
    case kBiInteger: case kBiTextInt: case kBiName: case kBiArg: case kBiFunctor: case kBiNonVar:
    case kBiAtomic: case kBiOr: case kBiUnify: case kBiNotUnify: case kBiSame: case kBiNotSame:
    case kBiUniv: case kBiAnd:
        builtinControl(code, act);
        break;
    case kBiAdd: case kBiMult: case kBiLinDep: case kBiSqrDep: case kBiLess: case kBiLessEq:
    case kBiGreater: case kBiGreaterEq: case kBiIs: case kBiIsRu:
        builtinArith(code, act);
        break;
    case kBiAssert: case kBiAsserta: case kBiOp: case kBiRetract: case kBiAssertz: case kBiBase:
    case kBiClause:
        builtinDatabase(code, act);
        break;
    case kBiLetter: case kBiDigit: case kBiConcat: case kBiCopy: case kBiLength:
        builtinText(code, act);
        break;
    case kBiRandom: case kBiStop: case kBiQuit: case kBiSetTime: case kBiGetTime:
        builtinSystem(code, act);
        break;
    case kBiConsult: case kBiNl: case kBiPut: case kBiRead: case kBiWrite: case kBiTab:
    case kBiCursor: case kBiListing: case kBiGet0: case kBiClrScr: case kBiTell: case kBiSee:
    case kBiReadAtom: case kBiGet: case kBiTold: case kBiSeen:
        builtinFiles(code, act);
        break;
    case kBiTrace: case kBiNoTrace: case kBiSpyRu: case kBiNoSpyRu: case kBiSpy: case kBiNoSpy:
        builtinTrace(code, act);
        break;
    case kBiInitGraph: case kBiCloseGraph: case kBiColor: case kBiCoord: case kBiPixel:
    case kBiLine: case kBiRectangle: case kBiCircle: case kBiEllipse: case kBiArc:
    case kBiFloodFill:
        builtinGraphics(code, act);
        break;
    default:
        errorCode = kErrNotImplemented;
        break;
    }
}

}  // namespace korventa
