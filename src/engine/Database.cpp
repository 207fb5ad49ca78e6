// The clause database: one list of clause heads in the order of addition, and beside it, for
// each functor, the chain of its own clauses in the same order, so that the solver steps from
// candidate to candidate without passing the clauses of other predicates.
#include "toplevel/Interpreter.h"

namespace korventa {

void Interpreter::resetClauses() {
    clauseHead = clauseTail = nullptr;
    clauseRecords.clear();
    clauseRecords.push_back(ClauseRecord{});  // record 0 stands for "none"
}

namespace {

// Nodes an instantiation of the term makes, and whether it meets an evaluation call.
void measure(const Node* t, uint32_t& nodes, bool& evaluates) {
    ++nodes;
    if (!term::isStructKind(t->kind)) return;
    if (term::isBuiltinKind(t->kind) && t->code == 39) evaluates = true;
    for (const Node* a = t->args; a; a = a->link) measure(a, nodes, evaluates);
}

}  // namespace

void Interpreter::addClause(Node* clause, bool atEnd) {
    uint32_t id = static_cast<uint32_t>(clauseRecords.size());
    uint32_t nodes = 0;
    bool evaluates = false;
    if (!stackLow()) measure(clause, nodes, evaluates);
    else evaluates = true;  // too deep to measure: matched by the copy
    clauseRecords.push_back(ClauseRecord{clause, 0, 0, nodes, evaluates});
    for (Node* g = clause->body; g; g = g->link) {
        if (g->kind != term::NK_STRUCT_V || stackLow()) continue;
        uint32_t goalNodes = 0;
        bool goalEvaluates = false;
        measure(g, goalNodes, goalEvaluates);
        g->clauseId = goalNodes;
        g->spare = term::kGoalMeasured | (goalEvaluates ? term::kGoalEvaluates : 0);
    }
    clause->clauseId = id;
    Atom* f = clause->functor;
    ClauseRecord& r = clauseRecords[id];
    if (atEnd) {
        clause->link = nullptr;
        if (!clauseHead) {
            clauseHead = clauseTail = clause;
        } else {
            clauseTail->link = clause;
            clauseTail = clause;
        }
        r.prevSame = f->lastClause;
        if (f->lastClause) clauseRecords[f->lastClause].nextSame = id;
        else f->firstClause = id;
        f->lastClause = id;
    } else {
        clause->link = clauseHead;
        clauseHead = clause;
        if (!clauseTail) clauseTail = clause;
        r.nextSame = f->firstClause;
        if (f->firstClause) clauseRecords[f->firstClause].prevSame = id;
        else f->lastClause = id;
        f->firstClause = id;
    }
}

Node* Interpreter::nextClause(const Node* clause) const {
    uint32_t n = clauseRecords[clause->clauseId].nextSame;
    return n ? clauseRecords[n].head : nullptr;
}

void Interpreter::removeClause(Node* clause, Node* predecessor) {
    if (clause == clauseHead) clauseHead = clause->link;
    if (clause == clauseTail) clauseTail = predecessor;
    if (predecessor) predecessor->link = clause->link;
    ClauseRecord& r = clauseRecords[clause->clauseId];
    Atom* f = clause->functor;
    if (r.prevSame) clauseRecords[r.prevSame].nextSame = r.nextSame;
    else f->firstClause = r.nextSame;
    if (r.nextSame) clauseRecords[r.nextSame].prevSame = r.prevSame;
    else f->lastClause = r.prevSame;
    // A goal that already holds this clause as its next candidate still steps on from it to
    // the clause that followed it (its own chain link is kept), as the single list did.
}

}  // namespace korventa
