// Unification with the bound variables kept on the trail, undoing to a saved trail top and
// storage mark, and the copies between clause text and run-time terms:
// instantiation against a frame, and the storing copy that turns a run-time term back into
// clause text for the assertion built-ins.
#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

namespace {

// A variable made into the structure it is bound to (bindAsStructure) stands where the literal
// unification holds a reference: it is marked so, and the list rule below sees it as one.
constexpr uint8_t kMadeFromVariable = 128;

// Whether a list cell's tail is a structure node of its own, as the literal unification asks
// before it goes on with the tails' elements in the same loop (without a unification of the
// tails, so without its look at the keyboard): a run-time node, or clause text as its copy
// would be.
inline bool plainStructure(const Node* n) {
    return n->kind == NK_STRUCT && !(n->flags & kMadeFromVariable);
}
inline bool plainStructureText(const Node* t) {
    return t->kind == NK_STRUCT || t->kind == NK_STRUCT_V;
}

}  // namespace

void Interpreter::pollKeyboard() {
    uint8_t c = kbd.readKey();
    switch (c) {
    case 20:  // Ctrl-T
        tracing = !tracing;
        break;
    case 3:  // Ctrl-C
        errorCode = kStopCtrlC;
        successFlag = false;
        break;
    case 19:  // Ctrl-S: pause until the next key
        if (kbd.readKey() == 0) kbd.readKey();
        break;
    case 0:
        if (kbd.readKey() == platform::keyScan(kKeyF10)) {
            errorCode = kStopF10;
            successFlag = false;
        }
        break;
    default:
        break;
    }
}

void Interpreter::undoTo(TrailMark savedTrail, uint32_t mark) {
    unbindTo(savedTrail);
    store.releaseTo(mark);
}

// One pair: its look at the error, the stack and the keyboard, then a variable bound, two
// constants compared, or two structures gone into. It runs in the loop over a structure's
// arguments as well, so that a pair of leaves costs no call.
[[gnu::always_inline]] inline bool Interpreter::unifyHere(Node* x, Node* y) {
    if (hasError()) return false;
    if (stackLow()) {
        errorCode = kErrMachineStack;
        return false;
    }
    if (pollStops()) return false;
    x = deref(x);
    y = deref(y);
    const uint8_t kx = x->kind, ky = y->kind;
    if (kx == ky && kx <= NK_ATOM) {  // two constants of one kind, the commonest pair
        switch (kx) {
        case NK_INT: return x->ival == y->ival;
        case NK_REAL: return x->rval == y->rval;
        default: return x->atom == y->atom;
        }
    }
    if (kx == NK_CVAR || ky == NK_CVAR) {
        errorCode = kErrSystem;
        return false;
    }
    if (ky == NK_VAR) {
        if (x == y) return true;
        if (noBindMode) return false;
        bindValue(y, x);  // the variable node takes the constant, or refers to the term
        return true;
    }
    if (kx == NK_VAR) {
        if (noBindMode) return false;
        bindValue(x, y);
        return true;
    }
    // Constants of different kinds, or a constant and a structure, differ.
    if (!isStructKind(kx) || !isStructKind(ky)) return false;
    return unifyStructures(x, y);
}

bool Interpreter::unify(Node* x, Node* y) { return unifyHere(x, y); }

bool Interpreter::unifyStructures(Node* x, Node* y) {
    if (x->functor != y->functor) return false;
    // Unification makes no nodes: undoing a failed match is unbinding what it bound.
    TrailMark savedTrail = trailTop;
    bool list = x->functor == dotAtom;
    Node* a = x->args;
    Node* b = y->args;
    for (;;) {
        if (!a || !b) {
            if (a || b) break;
            return true;
        }
        if (!unifyHere(a, b)) {
            if (hasError()) return false;
            break;
        }
        Node* na = a->link;
        Node* nb = b->link;
        if (list && na && nb && plainStructure(na) && plainStructure(nb)) {
            // Both tails are list cells: go on with their elements in this same loop, so
            // that a long list costs no recursion.
            a = na->args;
            b = nb->args;
            continue;
        }
        a = na;
        b = nb;
    }
    unbindTo(savedTrail);
    return false;
}

// ---- building clause text into run-time terms -----------------------------------------------

namespace {

// Nodes taken from the arena in use through a cursor of its own, so that the arena's top is
// not read again after every node written; the cursor is handed back before any call that
// takes nodes itself.
struct NodeCursor {
    term::Arena& arena;
    char* base;
    size_t top;
    explicit NodeCursor(term::Arena& a) : arena(a), base(a.base()), top(a.top()) {}
    Node* take(uint8_t kind) {
        void* p = base + top;
        top += term::Arena::blockSize(sizeof(Node));
        return term::initNode(p, kind);
    }
    void handBack() { arena.resetTo(top); }
    void takeBack() { top = arena.top(); }
};

// A clause variable copied through its slot: a number or an atom as itself (it has no identity
// to share), anything else referred to; an empty slot takes a new variable.
[[gnu::always_inline]] inline Node* copySlot(NodeCursor& c, Node*& slot) {
    Node* n;
    if (!slot) {
        n = c.take(NK_VAR);
        slot = n;
        return n;
    }
    Node* v = derefBound(slot);
    if (v->kind == NK_INT) {
        n = c.take(NK_INT);
        n->ival = v->ival;
    } else if (v->kind == NK_ATOM) {
        n = c.take(NK_ATOM);
        n->atom = v->atom;
    } else {
        n = c.take(NK_REF);
        n->target = v;
    }
    return n;
}

// A leaf of clause text copied; nil when the text holds a structure there.
[[gnu::always_inline]] inline Node* copyLeaf(NodeCursor& c, Frame* frame, Node* t) {
    // A clause variable first, without a jump on the kind: most leaves of heads and goals
    // are variables.
    if (t->kind == NK_CVAR) [[likely]] return copySlot(c, frame->slots[t->varno - 1]);
    Node* n;
    switch (t->kind) {
    case NK_INT:
        n = c.take(NK_INT);
        n->ival = t->ival;
        return n;
    case NK_REAL:
        n = c.take(NK_REAL);
        n->rval = t->rval;
        return n;
    case NK_ATOM:
        n = c.take(NK_ATOM);
        n->atom = t->atom;
        return n;
    case NK_VAR:
    case NK_REF:
        n = c.take(NK_REF);
        n->target = deref(t);
        return n;
    default:
        return nullptr;
    }
}

// The fields of a structure copied from the text t into n, its arguments still to come.
inline Node** startStructure(Node* n, const Node* t) {
    n->functor = t->functor;
    n->code = t->code;
    n->args = nullptr;
    return &n->args;
}

}  // namespace

// Clause text copied into a run-time term for a match in place: the nodes are taken from the
// arena unrecorded, and the match records the blocks its copies stand for in one run. The
// text holds no evaluation call (such clauses are matched by the recorded copy).
// The first level runs in its caller's frame (a goal variable taking a structure of a head is
// built here without a call); nested structures through copyText, which watches the stack.
[[gnu::always_inline]] inline Node* Interpreter::copyTextHere(Frame* frame, Node* t, Node* into) {
    NodeCursor cursor(store.arena());
    Node* first = nullptr;
    Node** out = &first;
    for (;;) {
        if (Node* leaf = copyLeaf(cursor, frame, t)) {
            *out = leaf;
            cursor.handBack();
            return first;
        }
        Node* n;
        if (into) {  // the top structure, made in the given node; its kind is the caller's
            n = into;
            into = nullptr;
        } else {
            n = cursor.take(isBuiltinKind(t->kind) ? NK_BUILTIN : NK_STRUCT);
        }
        Node** tail = startStructure(n, t);
        *out = n;
        Node* a = t->args;
        if (!a) {
            cursor.handBack();
            return first;
        }
        for (; a->link; a = a->link) {
            Node* c = copyLeaf(cursor, frame, a);
            if (!c) {
                cursor.handBack();
                c = copyText(frame, a);
                if (!c) return nullptr;
                cursor.takeBack();
            }
            *tail = c;
            tail = &c->link;
        }
        // The last argument (a list's tail) is copied in this loop.
        out = tail;
        t = a;
    }
}

Node* Interpreter::copyText(Frame* frame, Node* t, Node* into) {
    if (stackLow()) {
        errorCode = kErrMachineStack;
        return nullptr;
    }
    return copyTextHere(frame, t, into);
}

// The variable x becomes the structure made in it from the text t, as a variable bound to a
// number becomes the number: no node of its own and no reference to follow later. Its kind
// changes only once the structure's arguments are made, so that an argument naming it refers
// to it as to the unbound variable it was; unbinding resets its kind as for any binding.
inline void Interpreter::bindAsStructure(Node* x, const Node* t) {
    x->kind = isBuiltinKind(t->kind) ? NK_BUILTIN : NK_STRUCT;
    x->flags = kMadeFromVariable;
    bind(x);
}

[[gnu::always_inline]] inline bool Interpreter::buildInto(Node* x, Frame* frame, Node* t) {
    if (!copyTextHere(frame, t, x)) return false;
    bindAsStructure(x, t);
    return true;
}

// A structure of the head whose arguments are all leaves, made in the variable x from its
// steps, as copyText makes it from its text (the same copies of its leaves), without walking
// the text: the common build of a list cell for a goal variable.
[[gnu::always_inline]] inline bool Interpreter::buildLeaves(Node* x, const HeadStep* s, Frame* F) {
    NodeCursor cursor(store.arena());
    Node** tail = startStructure(x, s->text);
    for (const HeadStep* leaf = s + 1, *end = s + s->size; leaf != end; ++leaf) {
        Node* c = leaf->kind == HS_CONST ? copyLeaf(cursor, F, leaf->text)
                                         : copySlot(cursor, F->slots[leaf->slot]);
        *tail = c;
        tail = &c->link;
    }
    cursor.handBack();
    bindAsStructure(x, s->text);
    return true;
}

void Interpreter::makeNestedVariables(Frame* frame, Node* t) {
    if (stackLow()) {
        errorCode = kErrMachineStack;
        return;
    }
    // Unrecorded: the solver counts the goal's blocks, these among them, in one run.
    for (;;) {
        if (t->kind == NK_CVAR) {
            makeVariable(frame, t);
            return;
        }
        if (!isStructKind(t->kind) || !t->args) return;
        Node* a = t->args;
        for (; a->link; a = a->link) {
            // Variables among the arguments here; structures by a call of their own.
            if (a->kind == NK_CVAR) makeVariable(frame, a);
            else if (isStructKind(a->kind)) makeNestedVariables(frame, a);
        }
        t = a;  // the last argument (a list's tail) in this loop
    }
}

// ---- matching a head's match code -------------------------------------------------------------

// A run-time term (dereferenced) against a leaf's step, counted as the unification of the pair
// (a variable met before is unified, which counts itself; the same constant twice is decided
// here).
template <class Count>
[[gnu::always_inline]] inline bool Interpreter::matchLeafStep(Node* x, const HeadStep* s, Frame* F,
                                                            Count& calls) {
    if (s->kind == HS_FIRST) {
        calls.add();
        F->slots[s->slot] = x;
        return true;
    }
    if (s->kind == HS_VAR) {
        Node* y = derefBound(F->slots[s->slot]);
        if (x->kind == y->kind && (x->kind == NK_ATOM || x->kind == NK_INT) && !hasError() &&
            !stackLow()) {
            calls.add();
            return x->kind == NK_ATOM ? x->atom == y->atom : x->ival == y->ival;
        }
        return unify(x, y);
    }
    calls.add();
    Node* t = s->text;
    if (x->kind == NK_VAR) {
        bindValue(x, t);
        return true;
    }
    switch (t->kind) {
    case NK_INT: return x->kind == NK_INT && x->ival == t->ival;
    case NK_ATOM: return x->kind == NK_ATOM && x->atom == t->atom;
    default: return x->kind == NK_REAL && x->rval == t->rval;  // NK_REAL
    }
}

// A structure's arguments pair by pair, as the literal unification walks them: the last pair in
// the caller's loop (`last` is the goal's last argument then, nil where the pairs failed), a
// pair of list tails that are both list cells of their own gone into without a count and
// without comparing their functors, and arities that differ failing once the shorter is done.

// The first level of an argument runs in its caller's frame; deeper structures through
// matchStep, which watches the stack.
template <class Count>
[[gnu::always_inline]] inline bool Interpreter::matchArgument(Node* x, const HeadStep*& step,
                                                            Frame* F, Count& calls) {
    bool list = false;
    for (bool tails = false;;) {
        const HeadStep* s = step;
        if (s->kind != HS_STRUCT) {
            ++step;
            return matchLeafStep(x, s, F, calls);
        }
        if (!tails) {
            calls.add();
            if (x->kind == NK_VAR) {
                step += s->size;
                if (s->slot) return buildLeaves(x, s, F);
                return buildInto(x, F, s->text);
            }
            if (x->kind == NK_CVAR) {
                errorCode = kErrSystem;
                return false;
            }
            if (!isStructKind(x->kind) || x->functor != s->text->functor) return false;
            list = x->functor == dotAtom;
        }
        ++step;
        const uint32_t n = s->arity;
        Node* a = x->args;
        if (!n || !a) return !n && !a;
        if (s->slot) {
            // Its arguments are all leaves (a list cell of variables, mostly): no tail to go
            // into, the pairs in order.
            for (const HeadStep* end = step + n;; a = a->link) {
                const HeadStep* leaf = step++;
                if (!matchLeafStep(derefBound(a), leaf, F, calls)) return false;
                if (step == end) return !a->link;
                if (!a->link) return false;
            }
        }
        for (uint32_t i = 1;; ++i, a = a->link) {
            Node* na = a->link;
            if (i == n && !na) break;  // the last pair, in the outer loop
            if (step->kind == HS_STRUCT) {
                if (!matchStep(derefBound(a), step, F, calls)) return false;
            } else {
                const HeadStep* leaf = step++;
                if (!matchLeafStep(derefBound(a), leaf, F, calls)) return false;
            }
            if (i == n || !na) return false;  // the arities differ
        }
        tails = list && n > 1 && plainStructure(a) && step->kind == HS_STRUCT &&
                plainStructureText(step->text);
        x = derefBound(a);
    }
}

template <class Count>
bool Interpreter::matchStep(Node* x, const HeadStep*& step, Frame* F, Count& calls) {
    if (stackLow()) {
        errorCode = kErrMachineStack;
        return false;
    }
    return matchArgument(x, step, F, calls);
}

// Clause text of a goal (through E) against a leaf's step.
template <class Count>
[[gnu::always_inline]] inline bool Interpreter::matchTextLeaf(Node* g, Frame* E, const HeadStep* s,
                                                            Frame* F, Count& calls) {
    if (g->kind == NK_CVAR) return matchLeafStep(derefBound(E->slots[g->varno - 1]), s, F, calls);
    if (s->kind == HS_CONST) {
        calls.add();
        const Node* t = s->text;
        switch (t->kind) {
        case NK_INT: return g->kind == NK_INT && g->ival == t->ival;
        case NK_ATOM: return g->kind == NK_ATOM && g->atom == t->atom;
        default: return g->kind == NK_REAL && g->rval == t->rval;
        }
    }
    Node*& slot = F->slots[s->slot];
    if (s->kind == HS_FIRST) {
        calls.add();
        if (!isStructKind(g->kind)) {
            slot = g;
            return true;
        }
        Node* c = copyText(E, g);
        if (!c) return false;
        slot = c;
        return true;
    }
    // A variable met before against the goal's text: a constant is matched as a leaf of the
    // head would be, a structure through its copy, as the literal unification meets it.
    Node* x = derefBound(slot);
    if (g->kind == NK_INT || g->kind == NK_ATOM || g->kind == NK_REAL) {
        HeadStep leaf{HS_CONST, 0, 0, 0, g};
        return matchLeafStep(x, &leaf, E, calls);
    }
    Node* c = copyText(E, g);
    return c && unify(c, x);
}

template <class Count>
bool Interpreter::matchTextStep(Node* g, Frame* E, const HeadStep*& step, Frame* F,
                                Count& calls) {
    if (stackLow()) {
        errorCode = kErrMachineStack;
        return false;
    }
    bool list = false;
    for (bool tails = false;;) {
        if (g->kind == NK_CVAR) return matchStep(derefBound(E->slots[g->varno - 1]), step, F, calls);
        const HeadStep* s = step;
        if (s->kind != HS_STRUCT) {
            ++step;
            return matchTextLeaf(g, E, s, F, calls);
        }
        if (!tails) {
            calls.add();
            if (!isStructKind(g->kind) || g->functor != s->text->functor) return false;
            list = g->functor == dotAtom;
        }
        ++step;
        const uint32_t n = s->arity;
        Node* a = g->args;
        if (!n || !a) return !n && !a;
        for (uint32_t i = 1;; ++i, a = a->link) {
            Node* na = a->link;
            if (i == n && !na) break;  // the last pair, in the outer loop
            if (step->kind == HS_STRUCT) {
                if (!matchTextStep(a, E, step, F, calls)) return false;
            } else {
                const HeadStep* leaf = step++;
                if (!matchTextLeaf(a, E, leaf, F, calls)) return false;
            }
            if (i == n || !na) return false;  // the arities differ
        }
        tails = list && n > 1 && plainStructureText(a) && step->kind == HS_STRUCT &&
                plainStructureText(step->text);
        g = a;
    }
}

template <bool kText, class Count>
bool Interpreter::matchHeadCode(Node* goal, Frame* E, const HeadStep* code, Frame* F) {
    Count calls;  // the goal against the head, counted where the count is kept
    TrailMark savedTrail = trailTop;
    bool matched = false;
    if (!kText) {
        if (hasError()) return false;
        goal = deref(goal);
        if (!isStructKind(goal->kind)) {
            // A goal variable takes the whole head.
            if (goal->kind == NK_VAR) matched = buildInto(goal, F, code->text);
            goto done;
        }
    }
    {
        // The functors are the same: the solver takes heads from the chain of the goal's own.
        Node* a = goal->args;
        const HeadStep* step = code + 1;
        for (uint32_t i = code->arity; i; --i, a = a->link) {
            if (!a) goto done;  // the goal has fewer arguments
            Node* x;
            if (kText) {
                if (a->kind != NK_CVAR) {
                    if (step->kind == HS_STRUCT) {
                        if (!matchTextStep(a, E, step, F, calls)) goto done;
                    } else {
                        const HeadStep* leaf = step++;
                        if (!matchTextLeaf(a, E, leaf, F, calls)) goto done;
                    }
                    continue;
                }
                x = derefBound(E->slots[a->varno - 1]);
            } else {
                x = derefBound(a);
            }
            if (!matchArgument(x, step, F, calls)) goto done;
        }
        matched = !a;  // more goal arguments than the head's fail here
    }
done:
    if (countedStops(calls.n)) matched = false;
    if (!matched) unbindTo(savedTrail);
    return matched;
}

template bool Interpreter::matchHeadCode<true, Interpreter::Counted>(Node*, Frame*, const HeadStep*, Frame*);
template bool Interpreter::matchHeadCode<false, Interpreter::Counted>(Node*, Frame*, const HeadStep*, Frame*);
template bool Interpreter::matchHeadCode<true, Interpreter::Uncounted>(Node*, Frame*, const HeadStep*,
                                                                      Frame*);
template bool Interpreter::matchHeadCode<false, Interpreter::Uncounted>(Node*, Frame*, const HeadStep*,
                                                                       Frame*);

// ---- copying ---------------------------------------------------------------------------------

int Interpreter::renumberVar(const Node* var, int cvar) {
    varsSeen = true;
    for (int i = 0; i < renumberCount; ++i)
        if (renumber[i].var == var && renumber[i].cvar == cvar) return i + 1;
    if (renumberCount == kMaxVars) {
        errorCode = kErrTooManyVariables;
        return 0;
    }
    renumber[renumberCount] = RenumberKey{var, cvar};
    return ++renumberCount;
}

Node* Interpreter::copyTerm(Frame* frame, Node* t) {
    t = deref(t);
    switch (t->kind) {
    case NK_INT: return newInt(t->ival);
    case NK_REAL: return newReal(t->rval);
    case NK_ATOM: return newAtomNode(t->atom);
    case NK_VAR:
        if (store.storingClause) {
            int k = renumberVar(t, 0);
            if (!k) return nullptr;
            Node* c = newNode(NK_CVAR);
            c->varno = static_cast<uint8_t>(k);
            return c;
        }
        return newRef(t);
    case NK_CVAR: {
        Node*& slot = frame->slots[t->varno - 1];
        if (store.storingClause) {
            if (slot) return copyTerm(frame, slot);
            int k = renumberVar(nullptr, t->varno);
            if (!k) return nullptr;
            Node* c = newNode(NK_CVAR);
            c->varno = static_cast<uint8_t>(k);
            return c;
        }
        if (slot) return newRef(slot);
        Node* v = newVar();
        slot = v;
        return v;
    }
    default:
        return copyStructure(frame, t, true);
    }
}

Node* Interpreter::instantiate(Frame* frame, Node* t) {
    if (store.heapLow()) {
        errorCode = kErrHeapSpent;
        return nullptr;
    }
    if (stackLow()) {
        errorCode = kErrMachineStack;
        return nullptr;
    }
    t = deref(t);
    if (!isStructKind(t->kind)) return copyTerm(frame, t);
    return copyStructure(frame, t, false);
}

// A structure copied node by node. An evaluation call inside a goal's arguments is replaced by
// its value; the goal itself is copied as it stands, so that a lone evaluation call reaches
// the dispatcher as the built-in it names.
Node* Interpreter::copyStructure(Frame* frame, Node* t, bool nested) {
    if (hasError()) return nullptr;  // a registry filled further down stops the copy here
    if (nested && (store.heapLow() || stackLow())) {
        errorCode = store.heapLow() ? kErrHeapSpent : kErrMachineStack;
        return nullptr;
    }
    if (nested && isBuiltinKind(t->kind) && t->code == kBiEval) {
        if (frame != goalFrame || store.storingClause) {
            errorCode = kErrEvalMisused;
            return nullptr;
        }
        return evaluate(t->args, frame);  // a new number node, or nil after an error
    }
    Node* n = newNode(isBuiltinKind(t->kind) ? NK_BUILTIN : NK_STRUCT);
    n->functor = t->functor;
    n->code = t->code;
    n->args = nullptr;
    Node** tail = &n->args;
    for (Node* a = t->args; a; a = a->link) {
        Node* c = copyTerm(frame, a);
        if (hasError() || !c) return hasError() ? nullptr : n;
        *tail = c;
        c->link = nullptr;
        tail = &c->link;
    }
    return n;
}

}  // namespace korventa
