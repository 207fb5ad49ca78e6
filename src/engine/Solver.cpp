// The solver: depth-first search with chronological backtracking, one activation per choice
// point. Deterministic steps run in a loop inside the activation; recursion happens only where
// an alternative must survive. Cut marks the per-depth level stack, which the activations read
// while they unwind.
//
// An activation is a loop of named steps: climb to the next goal, call it (look its clauses
// up, or run the built-in), pick the next candidate (passing over heads whose first argument
// cannot match), try the clause, proceed into its body, and backtrack to the next candidate or
// fail. The rare paths (the tracer and the search tree, the literal mode, graphics, a stop after
// N unifications) share one word, `trap`: a goal's set-up and the pass over heads ask it once
// for all of them, and the ports ask for their own two bytes. A low heap is the store's to
// tell, asked once per goal where the room for matches in place is taken.
#include <cstring>

#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

enum class Interpreter::Step : uint8_t { Climb, Call, Builtin, Candidate, Try, Proceed, After, Fail, Exit };

struct Interpreter::Choice {
    Frame* E;     // the frame the goals are solved in
    Node* G;      // the goal being solved
    Node* next;   // the goals after G in E
    Frame* F;     // the spare frame: the frame of each clause tried
    const ClauseRecord* cr = nullptr;  // the candidate clause being tried
    uint32_t N = 0;                    // the record of the next candidate, 0 for none
    TrailMark clauseTrail = nullptr;   // the marks before the candidate was tried
    uint32_t clauseMark = 0;
    uint64_t goalKey = 0;    // matchKey of the goal's first argument, 0 when not compared
    uint32_t placeRoom = 0;  // heads taking fewer blocks are matched in place
    bool builtinGoal = false;
    bool freshGoal = false;  // G was copied for this call
    bool textGoal = false;   // G is clause text read through E, not a run-time copy
    // What the entry saved, restored or undone on exit.
    int savedDepth = 0;
    TrailMark savedTrail = nullptr;
    uint32_t savedMark = 0;
    uint64_t savedClock = 0;
};

namespace {

// The room below which a head is matched in place: the registry's headroom less what the goal
// holds in reserve (a text goal's blocks and a margin), so that no copy can strike a registry
// limit; with nothing in reserve, at least 1, so that ground heads are always matched as they
// stand.
inline uint32_t placeRoomFor(uint32_t room, uint32_t reserve) {
    return room > reserve ? room - reserve : reserve == 0;
}

}  // namespace

bool Interpreter::solve(Frame* E, Node* G) {
    if (stackLow()) {
        errorCode = kErrMachineStack;
        return false;
    }
    Choice c{E, G, nullptr, nullptr};
    c.savedDepth = solveDepth;
    c.savedTrail = trailTop;
    c.savedMark = store.storeMark();
    c.savedClock = clauseClock;
    successFlag = false;
    frameFresh(c.F);
    if (hasError()) {
        solveDepth = c.savedDepth;
        return false;
    }
    // The loop of steps: each gives the step that follows, and the transitions it can take
    // are spelled out where it is taken.
climb_:
    if (climb(c) == Step::Exit) goto exit_;
call_:
    switch (callGoal(c)) {
    case Step::Builtin: goto builtin_;
    case Step::Candidate: goto candidate_;
    case Step::After: goto after_;
    case Step::Fail: goto fail_;
    default: goto exit_;
    }
builtin_:
    if (runBuiltin(c) == Step::Exit) goto exit_;
    goto after_;
candidate_:
    switch (nextCandidate(c)) {
    case Step::Try: break;
    case Step::Candidate: goto candidate_;
    case Step::Fail: goto fail_;
    default: goto exit_;
    }
    if (tryClause(c) == Step::Exit) goto exit_;
    switch (proceed(c)) {
    case Step::After: goto after_;
    case Step::Climb: goto climb_;
    case Step::Call: goto call_;
    default: goto exit_;
    }
after_:
    switch (backtrack(c)) {
    case Step::Call: goto call_;
    case Step::Climb: goto climb_;
    case Step::Candidate: goto candidate_;
    case Step::Fail: goto fail_;
    default: goto exit_;
    }
fail_:
    failActivation(c);
exit_:
    solveDepth = c.savedDepth;
    return successFlag;
}

// The goal list of E is finished when G is nil: the climb to the goal after the call whose
// body ended, or to the answer past the query's frame. Then the goal is entered a level deeper.
[[gnu::always_inline]] inline Interpreter::Step Interpreter::climb(Choice& c) {
    if (!c.G) {
        Frame* cur = c.E;
        for (;;) {
            Frame* below = cur;
            cur = cur->parent;
            if (!cur) {
                answerHook(*this, below);
                return Step::Exit;
            }
            if (ports) [[unlikely]] tracePort(cur->current, kPortExit, cur);
            c.G = cur->current->link;
            if (c.G) {
                c.E = frameInit(c.E, cur);
                break;
            }
        }
    }
    if (solveDepth >= maxSolveDepth) {
        errorCode = kErrTreeTooDeep;
        return Step::Exit;
    }
    ++solveDepth;
    levelStack[solveDepth] = c.E->level;
    levelStack[solveDepth + 1] = 0;
    return Step::Call;
}

// The goal's set-up: a database goal stays clause text where its blocks fit (only its new
// variables are made); a comparison may be decided on its text; anything else is copied.
[[gnu::always_inline]] inline Interpreter::Step Interpreter::callGoal(Choice& c) {
    Frame* E = c.E;
    currentFrame = E;
    E->current = c.G;
    c.next = c.G->link;
    Node* G = c.G = deref(c.G);
    c.freshGoal = false;
    c.textGoal = false;
    const bool measured = (G->flags & (kGoalMeasured | kGoalEvaluates)) == kGoalMeasured;
    if (G->kind == NK_STRUCT_V && !(trap & kTrapCopies) && measured) {
        uint32_t room = store.headroom();
        if (G->goalBlocks < room / 4 && !store.heapLow()) {
            // The registry counts the copy that is not made.
            size_t start = store.arenaTop();
            if (!(G->flags & kGoalKnownVariables)) {
                makeGoalVariables(E, G);
                if (store.arenaTop() != start && store.heapLow()) store.pendingError = kErrHeapSpent;
            }
            store.recordRunWithin(G->goalBlocks, start);
            if (store.pendingError) [[unlikely]] takeStoreError();
            if (hasError()) [[unlikely]] return Step::Exit;
            c.textGoal = true;
            const Atom* f = G->functor;
            if (!f->firstClause) return lookUp(c);  // undefined: reported as for any goal
            c.builtinGoal = false;
            // The record is read straight from the functor, not through its head: the
            // comparison of keys need not wait for two more reads.
            c.cr = &clauseRecords[f->firstClause];
            c.goalKey = firstArgKey(G, E, true);
            // The room left once the goal's blocks are counted, less the margin for the head.
            c.placeRoom = placeRoomFor(room, 3 * G->goalBlocks + 64);
            return Step::Candidate;
        }
    }
    if (G->kind == NK_BUILTIN_V && measured && !literalMode && G->goalBlocks < store.headroom() &&
        !store.heapLow()) {
        // The comparisons and identities, < to \==, decided in place.
        if (!ports && G->code >= kBiLess && G->code <= kBiNotSame && compareInPlace(G, E)) {
            // Decided on the clause text; the registry counts the copy that was not made.
            ++inferences;
            if (hasError()) [[unlikely]] return Step::Exit;
            c.builtinGoal = true;
            c.cr = nullptr;
            c.N = 0;
            return Step::After;
        }
        goalFrame = E;
        if (!ports && readsText(G)) {
            // A built-in whose entry reads its goal through E: dispatched without the copy.
            Activation act{E, G, c.next, c.F, false};
            if (dispatchText(act)) {
                c.next = act.next;
                c.F = act.F;
                if (hasError()) [[unlikely]] return Step::Exit;
                c.builtinGoal = true;
                c.cr = nullptr;
                c.N = 0;
                return Step::After;
            }
        }
        c.freshGoal = true;
        c.G = copyBuiltinGoal(E, G);
        if (hasError()) [[unlikely]] return Step::Exit;
    } else if (G->kind == NK_STRUCT_V || G->kind == NK_BUILTIN_V) {
        goalFrame = E;
        c.freshGoal = true;
        c.G = instantiate(E, G);
        if (hasError()) [[unlikely]] return Step::Exit;
    } else if (G->kind == NK_ATOM) {
        c.G = newStruct(G->atom, nullptr);
        if (hasError()) [[unlikely]] return Step::Exit;
    }
    return lookUp(c);
}

// The goal's clauses, or its built-in.
[[gnu::always_inline]] inline Interpreter::Step Interpreter::lookUp(Choice& c) {
    Node* G = c.G;
    if (ports) [[unlikely]] {
        tracePort(G, kPortCall, c.E);
        if (hasError()) return Step::Exit;  // F10 or Ctrl-C at the pause: the goal is not run
    }
    c.builtinGoal = G->kind == NK_BUILTIN;
    if (c.builtinGoal) return Step::Builtin;
    Node* C = (G->kind == NK_STRUCT || G->kind == NK_STRUCT_V) ? firstClause(G->functor) : nullptr;
    if (!C) {
        if (failOnUndefined) {
            failOnUndefined = false;
            successFlag = false;
            return Step::Fail;
        }
        raiseWithChain(kErrUndefined);
        return Step::Exit;
    }
    c.cr = &clauseRecords[C->record];
    c.goalKey = firstArgKey(G, c.E, c.textGoal);
    // Near the registry's end, on low heap or in the literal mode, heads are matched as
    // copies (ground heads need none).
    c.placeRoom = literalMode || store.heapLow() ? 1 : placeRoomFor(store.headroom(), 0);
    return Step::Candidate;
}

// The key of the goal's first argument, as its copy would hold it; 0 where the tracer or the
// literal mode tries every head.
[[gnu::always_inline]] inline uint64_t Interpreter::firstArgKey(Node* G, Frame* E, bool text) const {
    Node* a = G->args;
    if (!a || (trap & kTrapCopies)) return 0;
    if (text && a->kind == NK_CVAR) {
        a = E->slots[a->varno - 1];
        if (!a) return 0;
    }
    return matchKey(derefBound(a));
}

[[gnu::always_inline]] inline Interpreter::Step Interpreter::runBuiltin(Choice& c) {
    Node* G = c.G;
    c.N = 0;
    goalFrame = c.E;
    if (G->code == kBiIs) {
        // The assignment, the commonest built-in, reads its goal's arguments itself.
        successFlag = true;
        builtinAssign(G, c.E);
    } else if (G->code == kBiCut) {
        cut(c.E);  // the cut needs no arguments
    } else {
        Activation act{c.E, G, c.next, c.F, c.freshGoal};
        dispatchBuiltin(act);
        c.next = act.next;
        c.F = act.F;
    }
    ++inferences;
    if (hasError()) [[unlikely]] return Step::Exit;
    return Step::After;
}

// The candidate cr, or the next one whose first argument may match the goal's; where the
// goal's first argument tells nothing and the functor is indexed, whose other argument may.
// The second test lies on the path of a goal without a key alone, and reads the record the
// first has read.
[[gnu::always_inline]] inline Interpreter::Step Interpreter::nextCandidate(Choice& c) {
    if (static_cast<int64_t>(c.E->level) + 1 >= levelLimit) {
        errorCode = kErrCallLevels;
        return Step::Exit;
    }
    if (keysClash(c.goalKey, c.cr->firstKey) && c.cr->matchNodes < c.placeRoom) [[unlikely]] {
        Passed p = passOver(c.cr, c.goalKey, c.placeRoom, c.G, c.E);
        c.cr = p.cr;
        return p.step;
    }
    if (!c.goalKey && c.cr->indexed) [[unlikely]] {
        Passed p = passByArgument(c.cr, c.G, c.E, c.textGoal, c.placeRoom);
        c.cr = p.cr;
        return p.step;
    }
    return Step::Try;
}

// A goal of an indexed functor whose first argument is unbound (or tells nothing): the first
// of its next few arguments whose key is known selects its candidates. The goal's arguments
// stand at each of its candidates as they stood when it was entered (what a head tried bound
// is undone before the next), so that the same argument is chosen every time.
Interpreter::ArgumentKey Interpreter::pickArgument(Node* G, Frame* E, bool text) const {
    Node* a = G->args;
    if (!a) return {};
    a = a->link;
    for (int k = 1; a && k < kIndexedArguments; ++k, a = a->link) {
        Node* t = a;
        if (text && t->kind == NK_CVAR) {
            t = E->slots[t->varno - 1];
            if (!t) continue;
        }
        if (uint64_t key = matchKey(derefBound(t))) return {k, key};
    }
    return {};
}

// The candidate cr, or the next one whose argument k may meet the goal's key there. The heads
// between fail at that argument, whatever the arguments before it meet (variables or reals
// in the goal), with nothing left bound or made: they are passed over, each counted as its
// try, with one look at the keyboard for their unifications. Under the tracer, a cut or a
// count of unifications, every head is tried.
Interpreter::Passed Interpreter::passByArgument(const ClauseRecord* cr, Node* G, Frame* E, bool text,
                                                uint32_t placeRoom) {
    if (trap || levelStack[solveDepth + 1] < 0) return {cr, Step::Try};
    const uint32_t id = static_cast<uint32_t>(cr - clauseRecords.data());
    if (clauseLife[id].removed) return {cr, Step::Try};
    const auto [k, key] = pickArgument(G, E, text);
    if (!k) return {cr, Step::Try};
    const Atom* f = G->functor;
    const ArgumentIndex* a = argumentIndex(f, k);
    if (!a) return {cr, Step::Exit};
    // A head too large to be matched in place is tried as a copy rather than passed over.
    if (a->maxMatch >= placeRoom) return {cr, Step::Try};
    const FunctorIndex& x = argIndexes[f->indexSlot];
    const int64_t from = clauseLife[id].stamp;
    const Place* next = a->candidate(key, from);
    if (next && next->id == id) return {cr, Step::Try};
    if (kbd.asyncKeyWaiting() && !hasError()) pollKeyboard();
    if (hasError()) return {cr, Step::Exit};
    if (tracing) return {cr, Step::Try};  // Ctrl-T: every head is shown from here on
    const uint64_t at = x.rank(from);
    if (!next) {
        inferences += f->clauseCount - at;
        successFlag = false;
        return {cr, Step::Fail};
    }
    inferences += x.rank(next->stamp) - at;
    return {&clauseRecords[next->id], Step::Try};
}

// Heads whose first argument cannot meet the goal's fail at their first comparison, with
// nothing bound, made or counted but the inference and the two unifications (the head's and
// its first argument's): they are passed over here, from cr (whose key clashes) to the next
// candidate. Where nothing but a key can change meanwhile, the run of them is stepped through
// (or read from the functor's index) with one look at the keyboard; under the tracer, a cut
// or a count of unifications, one by one.
// The activation's state stays out of memory: what the step needs is handed over, and the
// candidate comes back with the step that follows.
[[gnu::always_inline]] inline Interpreter::Passed Interpreter::passOver(const ClauseRecord* cr, uint64_t goalKey,
                                          uint32_t placeRoom, Node* G, Frame* E) {
    bool oneByOne = (trap || levelStack[solveDepth + 1] < 0);
    if (!oneByOne) {
        // Without a count or graphics, the look at the keyboard is all that the unifications
        // of the run of heads come to.
        if (kbd.asyncKeyWaiting() && !hasError()) pollKeyboard();
        if (hasError()) return {cr, Step::Exit};
        oneByOne = tracing;  // Ctrl-T
    }
    if (!oneByOne) {
        // The records of one predicate mostly lie one after another: the step to the
        // neighbour is taken on a predicted branch, so that the next comparison need not wait
        // for the link to be read, and the count is kept apart from memory.
        const ClauseRecord* const base = clauseRecords.data();
        // The heads passed over before cr, counted once cr is passed over too: no count
        // before the step is kept beside the one after it.
        uint64_t passed = 0;
        for (;;) {
            if (__builtin_expect(cr->nextAdjacent, 1)) {
                ++cr;
            } else if (cr->indexed) [[unlikely]] {
                // A functor of many clauses (whose records are never taken as adjacent): from
                // this head on, its index finds the next candidate and counts the heads passed
                // over; where it cannot tell, they are passed over one by one.
                inferences += passed;  // the heads before this one
                passed = 0;
                if (!passByIndex(G->functor, cr, goalKey, placeRoom, passed)) {
                    if (hasError()) return {cr, Step::Exit};
                    break;
                }
                inferences += passed;
                if (!cr) {
                    successFlag = false;
                    return {cr, Step::Fail};
                }
                return {cr, Step::Try};
            } else if (uint32_t n = cr->nextSame) {
                cr = base + n;
            } else {
                inferences += passed + 1;
                successFlag = false;
                return {cr, Step::Fail};
            }
            ++passed;
            uint64_t key = cr->firstKey;
            if (key == 0 || key == goalKey || cr->matchNodes >= placeRoom) {
                inferences += passed;
                return {cr, Step::Try};
            }
        }
    }
    return passOneByOne(cr, goalKey, placeRoom, G, E);
}

// The heads passed over one by one, each with its look at the keyboard and its count.
Interpreter::Passed Interpreter::passOneByOne(const ClauseRecord* cr, uint64_t goalKey,
                                              uint32_t placeRoom, Node* G, Frame* E) {
    do {
        ++inferences;
        if (pollStops(2)) return {cr, Step::Exit};
        if (!cr->nextSame || levelStack[solveDepth + 1] < 0 || tracing) {
            successFlag = false;
            if (!tracing || !cr->nextSame || levelStack[solveDepth + 1] < 0)
                return {cr, Step::Fail};
            // The tracer shows every try from here on.
            tracePort(G, kPortRedo, E);
            return {&clauseRecords[cr->nextSame], Step::Candidate};
        }
        cr = &clauseRecords[cr->nextSame];
    } while (keysClash(goalKey, cr->firstKey) && cr->matchNodes < placeRoom);
    return {cr, Step::Try};
}

// The candidate tried: its frame prepared and its head matched against the goal.
[[gnu::always_inline]] inline Interpreter::Step Interpreter::tryClause(Choice& c) {
    const ClauseRecord& rec = *c.cr;
    c.N = rec.nextSame;
    Frame* F = c.F;
    if (F->cap < maxVars) F = c.F = newFrame(false);
    F->parent = c.E;
    uint8_t used = rec.varCount;
    if (used <= kFrameMinSlots) {
        // A fixed-size clear: a string store of unknown length starts far too slowly.
        std::memset(F->slots, 0, sizeof(Node*) * kFrameMinSlots);
    } else {
        if (used > maxVars) used = static_cast<uint8_t>(maxVars);
        for (int i = 0; i < used; ++i) F->slots[i] = nullptr;
    }
    F->level = c.E->level + 1;
    F->used = used;
    c.clauseTrail = trailTop;
    c.clauseMark = store.storeMark();
    F->current = rec.head;
    if (!matchHead(c)) return Step::Exit;
    return Step::Proceed;
}

// The head of cr against the goal, its outcome in successFlag; false on an error. A head
// matched in place has its copies made unrecorded and the registry counts the blocks of the
// literal copies in one run. Near the registry's end, on low heap, for a head holding an
// evaluation call or one without match code, the head is matched as a copy.
[[gnu::always_inline]] inline bool Interpreter::matchHead(Choice& c) {
    const ClauseRecord& rec = *c.cr;
    Node* C = rec.head;
    uint32_t target = rec.matchNodes;
    // A ground head meets a run-time goal as it stands; anything else by its match code.
    const bool asStored = !c.textGoal && C->kind != NK_STRUCT_V;
    if (target < c.placeRoom && (rec.code || asStored)) {
        size_t start = store.arenaTop();
        const HeadStep* code = &headCode[rec.code];
        if (asStored) {
            successFlag = unify(c.G, C);
        } else if (counting) [[unlikely]] {
            successFlag = c.textGoal ? matchHeadCode<true, Counted>(c.G, c.E, code, c.F)
                                     : matchHeadCode<false, Counted>(c.G, c.E, code, c.F);
        } else {
            successFlag = c.textGoal ? matchHeadCode<true, Uncounted>(c.G, c.E, code, c.F)
                                     : matchHeadCode<false, Uncounted>(c.G, c.E, code, c.F);
        }
        store.recordRunWithin(target, start);
        if (store.arenaTop() != start && store.heapLow()) store.pendingError = kErrHeapSpent;
        if (store.pendingError) [[unlikely]] takeStoreError();
    } else {
        int copied = matchCopied(c.G, c.E, C, c.F, c.textGoal);
        if (copied < 0) return false;
        successFlag = copied > 0;
    }
    ++inferences;
    return !hasError();
}

// A matched head: the fact succeeds, a lone cut commits, a body is entered: by a new
// activation while other candidates remain, else in this loop, the clause's frame taking the
// caller's place in a deterministic last call.
[[gnu::always_inline]] inline Interpreter::Step Interpreter::proceed(Choice& c) {
    const ClauseRecord& rec = *c.cr;
    if (!successFlag || rec.body == kBodyNone) return Step::After;
    if (rec.body == kBodyCut) {
        if (ports) [[unlikely]] tracePort(c.G, kPortCommit, c.E);
        c.N = 0;
        return Step::After;
    }
    Node* B = rec.goals;
    if (c.N) {
        successFlag = solve(c.F, B);
        return Step::After;
    }
    if (c.next || c.E->level <= 1) {
        c.E = c.F;
        c.G = B;
        successFlag = false;
        c.F = nullptr;
        frameFresh(c.F);
        if (hasError()) [[unlikely]] return Step::Exit;
        return Step::Climb;
    }
    c.F->parent = c.E->parent;
    std::swap(c.E, c.F);
    c.G = B;
    return Step::Call;
}

// The goal's outcome is in successFlag: on success the next goal (in this activation when no
// candidate is left, else in a new one over a copy of E); on failure, or once that activation
// failed, the next candidate, unless a cut took it.
[[gnu::always_inline]] inline Interpreter::Step Interpreter::backtrack(Choice& c) {
    if (hasError()) [[unlikely]] return Step::Exit;
    if (successFlag) {
        if (ports && !c.builtinGoal) [[unlikely]] tracePort(c.G, kPortExit, c.E);
        if (!c.N) {
            c.G = c.next;
            return c.G ? Step::Call : Step::Climb;
        }
        c.F = frameInit(c.F, c.E);
        successFlag = solve(c.F, c.next);
        if (hasError()) [[unlikely]] return Step::Exit;
    }
    if (!c.builtinGoal) {
        if (levelStack[solveDepth + 1] < 0) {
            c.N = 0;
        } else if (c.N || ports) {
            // Without another clause to try, the undoing on failure, to the activation's own
            // marks, covers this one; for the tracer the goal is shown with the clause undone
            // first.
            undoTo(c.clauseTrail, c.clauseMark);
        }
    }
    if (!c.N) return Step::Fail;
    if (ports) [[unlikely]] tracePort(c.G, kPortRedo, c.E);
    c.cr = &clauseRecords[c.N];
    return Step::Candidate;
}

[[gnu::always_inline]] inline void Interpreter::failActivation(Choice& c) {
    if (ports) [[unlikely]] tracePort(c.G, kPortFail, c.E);
    undoTo(c.savedTrail, c.savedMark);
    // Everything made since the entry is undone: removed clauses added since can be reused.
    if (retiredNewest > c.savedClock) [[unlikely]] reclaimRetired(c.savedClock);
}

// A head matched as a copy (near the registry's end, on low heap, for a head holding an
// evaluation call, in the literal mode), out of the solver's loop: 1 matched, 0 failed, -1
// when a copy could not be made (an error, and no inference).
int Interpreter::matchCopied(Node* G, Frame* E, Node* C, Frame* F, bool textGoal) {
    Node* goal = G;
    if (textGoal) {
        // Matched against a run-time copy of the goal, whose blocks were counted when the goal
        // was entered.
        uint32_t before = store.storeMark();
        goal = instantiate(E, G);
        store.unrecord(store.storeMark() - before);
        if (hasError()) return -1;
    }
    if (C->kind != NK_STRUCT_V) return unify(goal, C);
    Node* H = instantiate(F, C);
    if (hasError()) return -1;
    return unify(goal, H);
}

// A built-in goal without evaluation calls, copied unrecorded; its blocks counted in one run.
Node* Interpreter::copyBuiltinGoal(Frame* E, Node* G) {
    uint32_t blocks = G->goalBlocks;
    size_t start = store.arenaTop();
    Node* copy = copyText(E, G);
    store.recordRun(blocks, start);
    if (store.heapLow()) store.pendingError = kErrHeapSpent;
    if (store.pendingError) takeStoreError();
    return copy;
}

bool Interpreter::compareInPlace(Node* G, Frame* E) {
    // Each argument as the copy would hold it: a clause variable's value or a constant of the
    // text. An unmade variable or a structure leaves the goal to the copy.
    Node* arg[2];
    Node* a = G->args;
    for (int i = 0; i < 2; ++i, a = a->link) {
        if (!a || (i == 1 && a->link)) return false;
        if (a->kind == NK_CVAR) {
            arg[i] = readOperand(a, E);
            if (!arg[i]) return false;
        } else if (a->kind == NK_INT || a->kind == NK_REAL || a->kind == NK_ATOM) {
            arg[i] = a;
        } else {
            return false;
        }
    }
    int code = G->code;
    if (code <= kBiGreaterEq) {  // the four comparisons, < to >=
        // Numbers only: anything else is reported by the built-in itself, on its copy.
        auto number = [](const Node* n) { return n->kind == NK_INT || n->kind == NK_REAL; };
        if (!number(arg[0]) || !number(arg[1])) return false;
    }
    // The solver has checked the room for the goal's copy.
    store.recordRunWithin(G->goalBlocks, store.arenaTop());
    if (store.pendingError) [[unlikely]] {
        takeStoreError();
        return true;
    }
    goalArg1 = arg[0];
    goalArg2 = arg[1];
    if (code <= kBiGreaterEq) {
        successFlag = compareNumbers(code, arg[0], arg[1]);
    } else {
        bool same;
        const Node* x = arg[0];
        const Node* y = arg[1];
        if ((x->kind == NK_INT || x->kind == NK_ATOM) && (y->kind == NK_INT || y->kind == NK_ATOM)) {
            // Two constants are the same when their kinds and values are, as unification
            // without binding finds them.
            if (pollStops()) return true;
            same = x->kind == y->kind && (x->kind == NK_INT ? x->ival == y->ival : x->atom == y->atom);
        } else {
            noBindMode = true;
            same = unify(arg[0], arg[1]);
            noBindMode = false;
        }
        successFlag = code == kBiSame ? same : !same;
    }
    return true;
}

}  // namespace korventa
