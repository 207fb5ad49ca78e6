// The database built-ins: adding clauses at either end through the storing copy, removing the
// first clause whose head matches, enumerating clauses with their bodies, and listing the
// names defined.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

namespace {

// The marked kinds NK_STRUCT_V and NK_BUILTIN_V do not count: a retract pattern or a clause head
// of one of those kinds is refused with kErrBuiltinArgs.
bool isStructure(const Node* n) { return n->kind == NK_STRUCT || n->kind == NK_BUILTIN; }

}  // namespace

// Follows a clause variable through the frame until a value or an empty slot is reached, so the
// result may still be an NK_CVAR, and null stays null. varno counts from 1 and slots from 0:
// variable 3 is read from slots[2].
Node* Interpreter::resolve(Frame* frame, Node* t) const {
    t = deref(t);
    while (t && t->kind == NK_CVAR && frame && frame->slots[t->varno - 1])
        t = deref(frame->slots[t->varno - 1]);
    return t;
}

// The storing copy of one element of a clause: a structure without arguments for an atom, the
// copy for a term, marked for instantiation as the reader would mark it.
Node* Interpreter::storeElement(Frame* frame, Node* t, bool goal) {
    if (t->kind == NK_ATOM) return newStruct(t->atom, nullptr);
    varsSeen = false;
    Node* c = instantiate(frame, t);
    if (hasError() || !c) return nullptr;
    bool special = goal && isBuiltinKind(c->kind) &&
                   (c->functor == callAtom || c->functor == callRuAtom || c->functor == commaAtom);
    if (varsSeen || special || needsCopy(c, goal)) {
        if (c->kind == NK_STRUCT) c->kind = NK_STRUCT_V;
        else if (c->kind == NK_BUILTIN) c->kind = NK_BUILTIN_V;
    }
    return c;
}

void Interpreter::assertClause(Activation& act, bool atEnd) {
    Node* t = resolve(act.E, act.G->args);
    bool savedPermanent = store.permanent();
    store.storingClause = true;
    store.setPermanent(true);
    renumberCount = 0;
    varsSeen = false;
    Node* clause = nullptr;
    if (!t) {
        errorCode = kErrBadClause;
    } else if (t->kind == NK_ATOM || t->kind == NK_STRUCT || t->kind == NK_STRUCT_V) {
        clause = storeElement(act.E, t, false);
        if (clause) clause->link = nullptr;  // a fact: no body follows its head
    } else if (isBuiltinKind(t->kind) && t->code == kBiNeck) {
        clause = storeRule(act.E, t);
    } else if (isBuiltinKind(t->kind)) {
        errorCode = kErrBuiltinArgs;
    } else {
        errorCode = kErrBadClause;
    }
    store.storingClause = false;
    store.setPermanent(savedPermanent);
    if (hasError() || !clause) return;
    // Frames are cleared up to maxVars slots: the stored clause's variables must fit.
    if (renumberCount > maxVars) maxVars = renumberCount;
    addClause(clause, clause->link, atEnd);
}

// Flattens the body into a list of goals, checks them, then copies head and goals in order.
// Returns null when the rule is refused, with errorCode set for a bad head or element.
Node* Interpreter::storeRule(Frame* frame, Node* rule) {
    Node* headTerm = resolve(frame, rule->args);
    if (!headTerm || !(headTerm->kind == NK_ATOM || headTerm->kind == NK_STRUCT ||
                       headTerm->kind == NK_STRUCT_V)) {
        errorCode = kErrDatabaseArgs;
        return nullptr;
    }
    // Check every element before anything is copied, so that a refused rule stores nothing.
    std::vector<Node*> elements;
    // Arguments after the head, each of which may be a comma chain. For b, (c, d) the loop takes
    // b, then c, and the d that ends the chain is added after it. A conjunction on the left side
    // of a comma is not opened: (a, b), c gives the two elements (a, b) and c.
    std::vector<Node*> pending;
    for (Node* a = rule->args->link; a; a = a->link) pending.push_back(a);
    for (size_t i = 0; i < pending.size(); ++i) {
        Node* e = resolve(frame, pending[i]);
        ChainWalk walk(e);
        for (bool first = true; e && isBuiltinKind(e->kind) && e->code == kBiAnd && e->args;
             first = false) {
            // The chain can lead back into itself through bound variables; the walk notices this
            // and ends the loop. The first cell is passed over because the walk started from it.
            if (!first && !chainGoesOn(walk, e)) return nullptr;
            elements.push_back(resolve(frame, e->args));
            Node* second = e->args->link;
            e = second ? resolve(frame, second) : nullptr;
        }
        // The end of the chain is added even when it is null, as after a comma with one argument,
        // so that the check below refuses the rule.
        elements.push_back(e);
    }
    for (Node* e : elements) {
        if (!e || !(e->kind == NK_ATOM || isStructKind(e->kind))) {
            errorCode = kErrDatabaseArgs;
            return nullptr;
        }
    }
    Node* head = storeElement(frame, headTerm, false);
    if (!head) return nullptr;
    // The body follows the head through its link, as the reader gives a clause.
    head->link = nullptr;
    // tail points at the link to be filled next, first the head's own and then that of the latest
    // goal, so the first goal needs no special case.
    Node** tail = &head->link;
    for (Node* e : elements) {
        Node* g = storeElement(frame, e, true);
        if (!g) return nullptr;
        g->link = nullptr;
        *tail = g;
        tail = &g->link;
    }
    return head;
}

void Interpreter::retractClause(Activation& act) {
    successFlag = false;
    Node* p = goalArg1;
    if (p->kind == NK_ATOM) {
        p = newStruct(p->atom, nullptr);
        if (hasError()) return;
    }
    if (!isStructure(p)) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    // The clauses of the pattern's functor in database order: those of other functors are
    // passed over without a look. A head whose first argument cannot meet the pattern's fails
    // at its first comparison with nothing bound: it is passed over without its copy, whose
    // blocks are counted all the same (before the next head is copied, so that the registry
    // strikes where the copies would make it strike), with one look at the keyboard for the
    // run of them. Where the heads passed over are all ground, the index finds the candidates.
    // Under the tracer, the literal mode, graphics or a count of unifications, every head is
    // copied and unified.
    Atom* f = p->functor;
    const bool quick = !trap && p->args && !store.heapLow();
    const uint64_t key = quick ? matchKey(derefBound(p->args)) : 0;
    const ArgumentIndex* index = nullptr;
    if (key && f->indexSlot && f->firstClause) {
        index = argumentIndex(f, 0);
        if (hasError()) return;
        if (index && index->maxMatch != 0) index = nullptr;
    }
    uint64_t owed = 0;  // blocks of the copies not made
    bool polled = false;
    auto settle = [&] {
        if (owed) store.recordRun(static_cast<uint32_t>(owed), store.arenaTop());
        owed = 0;
        if (store.pendingError) takeStoreError();
        if (!polled) return;
        polled = false;
        if (kbd.asyncKeyWaiting() && !hasError()) pollKeyboard();
    };
    uint32_t id = f->firstClause;
    bool first = true;
    while (id) {
        const ClauseRecord& r = clauseRecords[id];
        if (key && keysClash(key, r.firstKey) && r.matchNodes != UINT32_MAX &&
            owed + r.matchNodes < store.headroom() && (r.matchNodes == 0 || !store.heapLow())) {
            polled = true;
            if (index) {
                // Passed over up to the next candidate: the heads between are ground.
                const Place* next = index->candidate(key, clauseLife[id].stamp + 1);
                id = next ? next->id : 0;
            } else {
                owed += r.matchNodes;
                id = r.nextSame;
            }
            continue;
        }
        settle();
        if (hasError()) return;
        first = false;
        Node* c = r.head;
        act.F = frameInit(act.F, nullptr);
        if (hasError()) return;
        Node* h = c;
        if (c->kind == NK_STRUCT_V) {
            h = instantiate(act.F, c);
            if (hasError()) return;
        }
        if (unify(p, h)) {
            removeClause(c);
            retireClause(c);
            successFlag = true;
            return;
        }
        if (hasError()) return;
        id = clauseRecords[c->record].nextSame;
    }
    // The heads passed over at the end: the spare frame is cleared once for them, as for any head.
    if (first && polled) {
        act.F = frameInit(act.F, nullptr);
        if (hasError()) return;
    }
    settle();
}

void Interpreter::clauseBuiltin(Activation& act) {
    TrailMark savedTrail = trailTop;
    uint32_t mark = store.storeMark();
    Node* h0 = resolve(act.E, act.G->args);
    Atom* functor = nullptr;
    if (h0 && h0->kind == NK_ATOM) functor = h0->atom;
    else if (h0 && isStructure(h0)) functor = h0->functor;
    if (!functor) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    Node* b = goalArg2;
    for (Node* c = firstClause(functor); c; c = nextClause(c)) {
        successFlag = false;
        act.F = frameInit(act.F, nullptr);
        if (hasError()) return;
        Node* h = h0->kind == NK_ATOM ? newStruct(h0->atom, nullptr) : h0;
        if (hasError()) return;
        Node* copy = c->kind == NK_STRUCT_V ? instantiate(act.F, c) : c;
        if (hasError()) return;
        if (!unify(h, copy)) {
            if (hasError()) return;
            continue;
        }
        Node* body;
        if (!clauseGoals(c)) {
            body = newAtomNode(intern("true"));
        } else {
            std::vector<Node*> goals;
            for (Node* g = clauseGoals(c); g; g = g->link) {
                Node* gc = instantiate(act.F, g);
                if (hasError()) return;
                goals.push_back(gc);
            }
            body = goals.back();
            for (size_t i = goals.size() - 1; i-- > 0;) {
                Node* conj = newBuiltin(commaAtom, kBiAnd);
                if (hasError()) return;
                conj->args = goals[i];
                goals[i]->link = body;
                body->link = nullptr;
                body = conj;
            }
        }
        if (hasError()) return;
        if (!unify(b, body)) {
            if (hasError()) return;
            undoTo(savedTrail, mark);
            continue;
        }
        successFlag = solveRest(act, act.next);
        if (hasError() || levelStack[solveDepth + 1] < 0) return;
        undoTo(savedTrail, mark);
    }
    undoTo(savedTrail, mark);
    successFlag = false;
}

void Interpreter::baseBuiltin() {
    struct Entry {
        Atom* name;
        int count;
    };
    std::vector<Entry> names;
    for (Node* c = clauseHead; c; c = c->link) {
        bool found = false;
        for (Entry& e : names)
            if (e.name == c->functor) {
                ++e.count;
                found = true;
                break;
            }
        if (found) continue;
        // Names are counted in full before anything is written, so a 101st distinct name raises
        // the error with no partial list shown.
        if (names.size() == 100) {
            raiseWithChain(kErrBaseTooMany);
            return;
        }
        names.push_back(Entry{c->functor, 1});
    }
    for (const Entry& e : names) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d ", e.count);
        scr.write(buf);
        scr.write(e.name->name);
        scr.write("\r\n");
    }
    // opTable is filled from index 1, and entries up to kBuiltinOps are passed over, leaving those
    // added by op.
    for (int i = kBuiltinOps + 1; i <= opCount; ++i) {
        scr.write("*OPER*  ");
        scr.write(opTable[i].atom->name);
        scr.write("\r\n");
    }
    scr.write("********\r\n");
}

void Interpreter::opBuiltin(Activation& act) {
    Node* p = goalArg1;
    Node* type = goalArg2;
    Node* name = nthArg(act.G, 3);
    if (p->kind != NK_INT || type->kind != NK_ATOM || !name || name->kind != NK_ATOM) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    const int16_t refused = defineOperator(p->ival, type->atom->name, name->atom);
    if (refused == kErrBuiltinArgs) raiseWithChain(refused);
    else if (refused) errorCode = refused;
}

int16_t Interpreter::defineOperator(int16_t priority, const std::string& t, Atom* name) {
    if (findOperator(name)) return kErrOperatorDefined;
    if (opCount == kMaxOps) return kErrTooManyOperators;
    OpEntry& e = opTable[++opCount];
    e.atom = name;
    e.opType = 2;
    uint8_t P = static_cast<uint8_t>(priority & 0xFF);
    uint8_t P1 = static_cast<uint8_t>(P + 1);
    if (t == "xfx") {
        e.leftPri = P; e.rightPri = P;
    } else if (t == "xfy") {
        e.leftPri = P; e.rightPri = P1;
    } else if (t == "yfx") {
        e.leftPri = P1; e.rightPri = P;
    } else if (t == "fx" || t == "fy") {
        e.leftPri = 0; e.rightPri = P; e.opType = 1;
    } else if (t == "xf" || t == "yf") {
        e.leftPri = P; e.rightPri = 0; e.opType = 1;
    } else {
        e.leftPri = P; e.rightPri = P;
        return kErrBuiltinArgs;  // the entry stays, as the type's error is reported
    }
    return 0;
}

// ---- the built-ins ---------------------------------------------------------------------------

// assert and assertz: both add at the end.
void Interpreter::biAssertz(Activation& act) { assertClause(act, true); }

void Interpreter::biAsserta(Activation& act) { assertClause(act, false); }

void Interpreter::biRetract(Activation& act) { retractClause(act); }

void Interpreter::biClause(Activation& act) { clauseBuiltin(act); }

void Interpreter::biBase(Activation&) { baseBuiltin(); }

void Interpreter::biOp(Activation& act) { opBuiltin(act); }

}  // namespace korventa
