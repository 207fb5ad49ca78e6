// The dispatcher: a built-in number's handler from the built-in table, the helpers the handlers
// share, and the way the built-ins with several solutions run the rest of the query once per
// solution.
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
    if (hasError()) return false;
    return solve(act.F, goals);
}

void Interpreter::dispatchBuiltin(Activation& act) {
    successFlag = true;
    Node* g = act.G;
    // Numbers come from the name and operator tables; anything else is no built-in at all.
    unsigned code = static_cast<uint16_t>(g->code);
    const BuiltinEntry& entry = builtinTable[code < unsigned(kBuiltinNumbers) ? code : 0];
    // A goal made at run time (=.., functor) may have fewer arguments than its built-in takes:
    // the handler then sees nil for the missing ones, never an earlier goal's.
    if (Node* a = g->args) [[likely]] {
        goalArg1 = deref(a);
        if (a->link) [[likely]] {
            goalArg2 = deref(a->link);
        } else {
            goalArg2 = nullptr;
            if (entry.needs > 1) [[unlikely]] return missingArguments();
        }
    } else {
        goalArg1 = goalArg2 = nullptr;
        if (entry.needs > 0) [[unlikely]] return missingArguments();
    }
    (this->*entry.handler)(act);
}

bool Interpreter::dispatchText(Activation& act) {
    Node* g = act.G;
    const BuiltinEntry& entry = builtinTable[static_cast<size_t>(g->code)];
    // The handler sees what the copy would hold: a variable's value, a new variable where the
    // frame has none yet, or a constant. A structure among the arguments is copied as ever.
    if (!(g->flags & kGoalLeafArguments)) return false;
    Node* a = g->args;
    // As the copy would: the machine stack looked at, the new variables made (unrecorded, in
    // the order of the arguments), and the registry given the blocks the copy takes, in one run
    // (the solver has made sure of the room for them).
    Frame* E = act.E;
    size_t start = store.arenaTop();
    if (stackLow()) {
        errorCode = kErrMachineStack;
    } else if (!(g->flags & kGoalKnownVariables)) {
        makeLeafVariables(E, g);
    }
    store.recordRunWithin(g->goalBlocks, start);
    if (store.heapLow()) store.pendingError = kErrHeapSpent;
    if (store.pendingError) [[unlikely]] takeStoreError();
    if (hasError()) [[unlikely]] return true;
    act.text = true;
    successFlag = true;
    goalArg1 = a ? argValue(act, a) : nullptr;
    goalArg2 = a && a->link ? argValue(act, a->link) : nullptr;
    int given = !a ? 0 : !a->link ? 1 : 2;
    if (entry.needs > given) [[unlikely]] {
        missingArguments();
        ++inferences;
        return true;
    }
    (this->*entry.handler)(act);
    ++inferences;  // after the handler, as for a copied goal: a later answer shows the count
    return true;
}

void Interpreter::missingArguments() { raiseWithChain(kErrBuiltinArity); }

void Interpreter::biNotImplemented(Activation&) { errorCode = kErrNotImplemented; }

// The tracer's switches and spy points are its own (Tracer.cpp).
void Interpreter::biTrace(Activation& act) { builtinTrace(act.G->code, act); }

}  // namespace korventa
