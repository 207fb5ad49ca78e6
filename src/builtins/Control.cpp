// Control, type tests and term construction: cut, fail, call and the conjunction (which splice
// their arguments in front of the rest of the goals), the disjunction (which runs the rest of
// the query once per branch), unification and identity, functor, arg, =.., and the conversions
// between atoms and numbers or character codes.
#include <cstdlib>
#include <vector>

#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

namespace {

// Only these two kinds count as compound here; the _V kinds that storeElement gives to stored
// clause elements do not match.
bool isStructure(const Node* n) { return n->kind == NK_STRUCT || n->kind == NK_BUILTIN; }

// A name read as an integer: blanks, a sign, decimal digits or "$" and hexadecimal digits,
// nothing after them; the value must fit in 32 bits and is kept modulo 2^16.
bool nameToInteger(const std::string& s, int16_t& out) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    // One sign at most, and it stands before the "$": "-$10" reads as -16, while "$-10" is refused
    // at the "-".
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    }
    // Blanks, a sign or a "$" with no digit after them are no number, and neither is the empty
    // name.
    if (i >= s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
        // Tested at each digit, so that v stays within 32 bits before the next multiplication and
        // a long name cannot overflow the 64-bit value.
        if (v > 0xFFFFFFFFLL) return false;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > UINT32_MAX) return false;
    // The low 16 bits are read as a signed number: "40000" gives -25536, "65536" gives 0 and
    // "$FFFF" gives -1.
    out = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF));
    return true;
}

}  // namespace

// Returns the goal list made of args followed by next: a and b spliced before c give a, b, c.
// Without arguments that is next itself. When the store gives an error next comes back unchanged,
// and hasError() tells the two cases apart.
Node* Interpreter::spliceGoals(Node* args, Node* next, bool fresh) {
    if (!args) return next;
    if (fresh) {
        // The goal was instantiated for this call: its argument nodes are its own, and can be
        // chained straight into the goal list.
        Node* last = args;
        while (last->link) last = last->link;
        // This writes into the argument chain itself. Done to a term still in use, it would make
        // the following goals look like further arguments of that term.
        last->link = next;
        return args;
    }
    // The arguments belong to a term that stays in use: the goal list refers to them.
    Node* first = nullptr;
    Node** tail = &first;
    for (Node* a = args; a; a = a->link) {
        // Each argument's own link already leads to its sibling in the term, so a new reference
        // node carries the link of the goal list.
        Node* r = newRef(a);
        if (hasError()) return next;
        *tail = r;
        tail = &r->link;
    }
    *tail = next;
    return first;
}

void Interpreter::biCut(Activation& act) { cut(act.E); }

// dispatchBuiltin sets successFlag to true before it calls a handler, so a handler that simply
// succeeds need not touch it.
void Interpreter::biFail(Activation&) { successFlag = false; }

// goalArg1 comes dereferenced from the dispatcher, so a variable bound to something is tested here
// as its value.
void Interpreter::biVar(Activation&) { successFlag = goalArg1->kind == NK_VAR; }

void Interpreter::biNonVar(Activation&) { successFlag = goalArg1->kind != NK_VAR; }

void Interpreter::biReal(Activation&) { successFlag = goalArg1->kind == NK_REAL; }

void Interpreter::biAtom(Activation&) { successFlag = goalArg1->kind == NK_ATOM; }

void Interpreter::biInteger(Activation&) { successFlag = goalArg1->kind == NK_INT; }

void Interpreter::biAtomic(Activation&) {
    Node* a1 = goalArg1;
    successFlag = a1->kind == NK_INT || a1->kind == NK_REAL || a1->kind == NK_ATOM;
}

// Nothing is solved here: the arguments become the next goals in act.next. Unlike the conjunction,
// call also sets failOnUndefined.
void Interpreter::biCall(Activation& act) {
    act.next = spliceGoals(act.G->args, act.next, act.fresh);
    failOnUndefined = true;
}

// Only one level is unfolded: (a, (b, c)) before d becomes a, (b, c), d, and the inner conjunction
// is spliced when its own turn comes.
void Interpreter::biAnd(Activation& act) {
    act.next = spliceGoals(act.G->args, act.next, act.fresh);
}

void Interpreter::biOr(Activation& act) {
    // Each branch runs with the rest of the query; the left branch's bindings are undone
    // before the right one starts, so both see the terms as the disjunction found them.
    Node* g = act.G;
    // Both marks are taken before the left reference is made, so undoing to them gives up that
    // node along with the branch's bindings.
    TrailMark savedTrail = trailTop;
    uint32_t mark = store.storeMark();
    Node* left = newRef(g->args);
    if (hasError()) return;
    // The link is set on the new reference. The argument's own link leads to the right branch and
    // must stay as it is.
    left->link = act.next;
    successFlag = solveRest(act, left);
    if (hasError()) return;
    // A negative entry for the level below means that no further alternatives are to be tried: the
    // right branch is skipped and the left one's result stands. argBuiltin and clauseBuiltin end
    // their enumerations by the same test.
    if (levelStack[solveDepth + 1] >= 0) {
        undoTo(savedTrail, mark);
        Node* right = newRef(g->args->link);
        if (hasError()) return;
        right->link = act.next;
        successFlag = solveRest(act, right);
    }
}

void Interpreter::biUnify(Activation&) { successFlag = unify(goalArg1, goalArg2); }

void Interpreter::biNotUnify(Activation&) {
    TrailMark savedTrail = trailTop;
    uint32_t mark = store.storeMark();
    if (unify(goalArg1, goalArg2)) {
        // Even a successful unification must leave no bindings behind, since the goal then fails.
        undoTo(savedTrail, mark);
        successFlag = false;
    } else {
        // unify also returns false when it stops on an error, which must not pass for "does not
        // unify".
        successFlag = !hasError();
    }
}

// == and \==: unification that binds nothing.
void Interpreter::biSame(Activation& act) {
    // unify is shared by the other built-ins, so the mode is switched off again straight after the
    // call, before the result is looked at.
    noBindMode = true;
    bool same = unify(goalArg1, goalArg2);
    noBindMode = false;
    successFlag = act.G->code == kBiSame ? same : !same;
}

void Interpreter::biUniv(Activation& act) { univ(act.E, goalArg1, goalArg2); }

void Interpreter::biFunctor(Activation& act) { functorBuiltin(goalArg1, goalArg2, argOf(act, 3)); }

void Interpreter::biArg(Activation& act) { argBuiltin(act, goalArg1, goalArg2, argOf(act, 3)); }

// The kinds of the two arguments choose the direction. Atom and integer are compared by value, so
// '007' agrees with 7; an atom with a variable is read as a number; a variable with an integer
// receives the number's name. Other pairs are an error.
void Interpreter::biTextInt(Activation&) {
    Node* a1 = goalArg1;
    Node* a2 = goalArg2;
    if (a1->kind == NK_ATOM && a2->kind == NK_INT) {
        int16_t v;
        successFlag = nameToInteger(a1->atom->name, v) && v == a2->ival;
    } else if (a1->kind == NK_ATOM && a2->kind == NK_VAR) {
        int16_t v;
        // A name that is no number makes the goal fail; it is not reported as an error.
        if (!nameToInteger(a1->atom->name, v)) {
            successFlag = false;
        } else {
            Node* n = newInt(v);
            if (!hasError()) successFlag = unify(a2, n);
        }
    } else if (a2->kind == NK_INT && a1->kind == NK_VAR) {
        // The name is plain decimal, so going there and back may change the spelling: '+7' reads
        // as 7, which is written '7'.
        Atom* a = intern(std::to_string(a2->ival));
        if (hasError()) return;
        Node* n = newAtomNode(a);
        if (!hasError()) successFlag = unify(a1, n);
    } else {
        raiseWithChain(kErrBuiltinArgs);
    }
}

void Interpreter::biName(Activation&) { nameBuiltin(goalArg1, goalArg2); }

// Works in either direction. A structure t is always taken apart, whatever l is: f(a, b) gives [f,
// a, b]. Only an unbound t is built from l, which must then start with an atom.
void Interpreter::univ(Frame* E, Node* t, Node* l) {
    if (isStructure(t)) {
        std::vector<Node*> items;
        Node* f = newAtomNode(t->functor);
        if (hasError()) return;
        items.push_back(f);
        for (Node* a = t->args; a; a = a->link) {
            // In a list an element's link leads to the rest of the list, but an argument's link
            // leads to its sibling in t, so the arguments are copied before they are chained anew.
            Node* c = copyTerm(E, a);
            if (hasError()) return;
            items.push_back(c);
        }
        // Cells are made from the last item back, since each needs its tail to exist already.
        Node* list = emptyList;
        for (size_t i = items.size(); i-- > 0;) {
            list = consCell(items[i], list);
            if (hasError()) return;
        }
        successFlag = unify(list, l);
        return;
    }
    if (t->kind == NK_VAR && l->kind == NK_STRUCT && l->functor == dotAtom && l->args &&
        deref(l->args)->kind == NK_ATOM) {
        // The structure starts bare and grows through tail: [foo, X, 3] gives foo(X, 3), and [foo]
        // gives foo as a structure without arguments.
        Node* s = newStruct(deref(l->args)->atom, nullptr);
        if (hasError()) return;
        Node** tail = &s->args;
        Node* rest = l->args->link;
        // Watches for a list that runs round, which would otherwise keep this loop copying without
        // end.
        ChainWalk walk(l);
        for (;;) {
            rest = rest ? deref(rest) : nullptr;
            if (!rest || rest->kind != NK_STRUCT || rest->functor != dotAtom || !rest->args) break;
            if (!chainGoesOn(walk, rest)) return;
            Node* c = copyTerm(E, rest->args);
            if (hasError()) return;
            *tail = c;
            c->link = nullptr;
            tail = &c->link;
            rest = rest->args->link;
        }
        if (rest && rest->kind == NK_VAR) {  // a partial list has no end to build to
            raiseWithChain(kErrUniv);
            return;
        }
        markBuiltin(s);
        successFlag = unify(t, s);
        return;
    }
    raiseWithChain(kErrUniv);
}

// With t an atom or structure, its name and argument count are unified with f and n; with t
// unbound, a structure of n new variables is made. The third argument may be missing, hence the
// test for nil.
void Interpreter::functorBuiltin(Node* t, Node* f, Node* n) {
    if (!f || !n) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    if (t->kind == NK_ATOM || isStructure(t)) {
        Atom* name;
        int count = 0;
        if (t->kind == NK_ATOM) {
            name = t->atom;
        } else {
            name = t->functor;
            for (Node* a = t->args; a; a = a->link) ++count;
        }
        Node* cn = newInt(static_cast<int16_t>(count));
        if (hasError()) return;
        if (!unify(n, cn) || hasError()) {
            successFlag = false;
            return;
        }
        Node* fa = newAtomNode(name);
        if (hasError()) return;
        successFlag = unify(f, fa);
        return;
    }
    if (t->kind != NK_VAR || f->kind != NK_ATOM || n->kind != NK_INT) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    Node* s = newStruct(f->atom, nullptr);
    if (hasError()) return;
    // t is bound while s is still bare; the variables are then hung on s itself. For foo and 2 the
    // result is foo(_, _), and for 0 it stays without arguments.
    if (!unify(t, s)) {
        successFlag = false;
        return;
    }
    Node** tail = &s->args;
    for (int i = 0; i < n->ival; ++i) {
        Node* v = newVar();
        if (hasError()) return;
        *tail = v;
        tail = &v->link;
    }
    markBuiltin(s);
    successFlag = true;
}

// An integer n picks one argument. An unbound n enumerates: with a known, it stops at the first
// match; with a unbound, the rest of the query runs once for each argument.
void Interpreter::argBuiltin(Activation& act, Node* n, Node* t, Node* a) {
    if (!t || !isStructure(t) || !a) {
        raiseWithChain(kErrArgArgs);
        return;
    }
    // Lists are counted by element, not by the two arguments of a cell: number 2 of [a, b, c] is
    // b, not the tail.
    bool list = t->functor == dotAtom;
    // Argument i of a structure, or element i of a list; nil past the end. i is at most 32767:
    // even a cyclic list gives its element.
    auto argAt = [&](int i) -> Node* {
        if (!list) {
            Node* x = t->args;
            for (int k = 1; x && k < i; ++k) x = x->link;
            return x;
        }
        Node* cell = t;
        for (int k = 1;; ++k) {
            if (!cell->args) return nullptr;
            if (k == i) return cell->args;
            Node* rest = cell->args->link;
            rest = rest ? deref(rest) : nullptr;
            if (!rest || rest->kind != NK_STRUCT || rest->functor != dotAtom) return nullptr;
            cell = rest;
        }
    };
    if (n->kind == NK_INT && n->ival >= 0) {
        Node* x = n->ival == 0 ? nullptr : argAt(n->ival);
        // A number of 0 or past the end is an error here, whereas the enumerations below simply
        // fail when the arguments run out.
        if (!x) {
            raiseWithChain(kErrNoElement);
            return;
        }
        successFlag = unify(x, a);
        return;
    }
    if (n->kind != NK_VAR) {
        raiseWithChain(kErrArgArgs);
        return;
    }
    // The enumerations take the arguments one after another; the next list cell is looked at
    // only when its element is wanted, and a list that runs round has no last element (199).
    Node* nextArg = list ? nullptr : t->args;
    Node* cell = t;
    ChainWalk walk(t);
    // Keeps its place in nextArg or cell between calls, so it must be called once for each i,
    // counting up from 1.
    auto following = [&](int i) -> Node* {
        if (!list) {
            Node* x = nextArg;
            if (x) nextArg = x->link;
            return x;
        }
        if (i > 1) {
            Node* rest = cell->args->link;
            rest = rest ? deref(rest) : nullptr;
            if (!rest || rest->kind != NK_STRUCT || rest->functor != dotAtom) return nullptr;
            // Here nil goes with an error, not with the end of the list, so callers test
            // hasError() before they test the result.
            if (!chainGoesOn(walk, rest)) return nullptr;
            cell = rest;
        }
        return cell->args;
    };
    // Only the first match is given, and the solver itself goes on with the rest: for b in f(a, b,
    // b), n becomes 2 and 3 is never offered.
    if (a->kind != NK_VAR) {
        for (int i = 1;; ++i) {
            Node* x = following(i);
            if (hasError()) return;
            if (!x) {
                successFlag = false;
                return;
            }
            TrailMark savedTrail = trailTop;
            uint32_t mark = store.storeMark();
            Node* in = newInt(static_cast<int16_t>(i));
            if (hasError()) return;
            if (unify(n, in) && unify(x, a)) {
                successFlag = true;
                return;
            }
            if (hasError()) return;
            undoTo(savedTrail, mark);
        }
    }
    TrailMark savedTrail = trailTop;
    uint32_t mark = store.storeMark();
    successFlag = false;
    for (int i = 1;; ++i) {
        Node* x = following(i);
        if (hasError()) return;
        if (!x) break;
        // Undoing at the head of the round covers both ways into it: a failed unification and a
        // solution whose rest of the query has been run.
        undoTo(savedTrail, mark);
        Node* in = newInt(static_cast<int16_t>(i));
        if (hasError()) return;
        if (!unify(n, in) || !unify(a, x)) {
            if (hasError()) return;
            continue;
        }
        successFlag = solveRest(act, act.next);
        if (hasError() || levelStack[solveDepth + 1] < 0) return;
    }
    // Each solution has already been followed through solveRest, so all that remains to report is
    // that there are no more.
    successFlag = false;
}

// Turns a name into its list of character codes, ab giving [97, 98], or builds an atom from such a
// list when a is unbound. For a structure the functor's name is used and its arguments are
// ignored.
void Interpreter::nameBuiltin(Node* a, Node* l) {
    bool lIsList = l->kind == NK_STRUCT && l->functor == dotAtom;
    if ((a->kind == NK_ATOM || a->kind == NK_STRUCT) && (l->kind == NK_VAR || lIsList)) {
        const std::string& name = a->kind == NK_ATOM ? a->atom->name : a->functor->name;
        Node* list = name.empty() ? newStruct(dotAtom, nullptr) : emptyList;
        // The cast keeps codes within 0 to 255: where char is signed, byte 200 would otherwise
        // come out as -56.
        for (size_t i = name.size(); i-- > 0 && !hasError();)
            list = consCell(newInt(static_cast<uint8_t>(name[i])), list);
        if (hasError()) return;
        successFlag = unify(l, list);
        return;
    }
    if (a->kind == NK_VAR && lIsList) {
        std::string text;
        Node* cell = l;
        ChainWalk walk(l);
        while (cell && cell->args) {
            Node* e = deref(cell->args);
            if (e->kind == NK_INT) {
                // Codes are cut to their low byte, so 353 gives the same character as 97. Past 255
                // characters the rest are dropped, though their cells are still walked and
                // checked.
                if (text.size() < 255) text.push_back(static_cast<char>(e->ival & 0xFF));
            } else if (e->kind == NK_STRUCT && e->functor == dotAtom && !e->args) {
                break;
            } else {
                // An element that is no code makes the goal fail, while an unbound tail further
                // down is an error.
                successFlag = false;
                return;
            }
            Node* rest = cell->args->link;
            rest = rest ? deref(rest) : nullptr;
            if (!rest) break;
            if (rest->kind != NK_STRUCT || rest->functor != dotAtom) {
                // A partial list: its unbound tail gives no end to the name.
                raiseWithChain(kErrBuiltinArgs);
                return;
            }
            if (!chainGoesOn(walk, rest)) return;
            cell = rest;
        }
        Atom* at = intern(text);
        if (hasError()) return;
        Node* n = newAtomNode(at);
        if (!hasError()) successFlag = unify(a, n);
        return;
    }
    raiseWithChain(kErrBuiltinArgs);
}

}  // namespace korventa
