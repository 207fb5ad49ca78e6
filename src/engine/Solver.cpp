// The solver: depth-first search with chronological backtracking, one activation per choice
// point. Deterministic steps run in a loop inside the activation; recursion happens only where
// an alternative must survive. Cut marks the per-depth level stack, which the activations read
// while they unwind.
#include <cstring>

#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

bool Interpreter::solve(Frame* E, Node* G) {
    if (stackLow()) {
        errorCode = kErrMachineStack;
        return false;
    }
    const int savedDepth = solveDepth;
    const TrailMark savedTrail = trailTop;
    const uint32_t savedMark = store.storeMark();
    const uint64_t savedClock = clauseClock;
    successFlag = false;
    Frame* F = nullptr;
    frameFresh(F);
    if (errorCode > 0) {
        solveDepth = savedDepth;
        return false;
    }

    Node* next = nullptr;
    Node* C = nullptr;
    uint32_t N = 0;  // the record of the next clause to try, 0 for none
    TrailMark clauseTrail = nullptr;
    uint32_t clauseMark = 0;
    bool builtinGoal = false;
    bool freshGoal = false;
    bool textGoal = false;  // G is clause text read through E, not a run-time copy
    uint64_t goalKey = 0;   // matchKey of the goal's first argument
    uint32_t placeRoom = 0;  // heads taking fewer blocks are matched in place
    const ClauseRecord* cr = nullptr;  // the record of the clause C

continue_:
    if (!G) {
        // The goal list of E is finished: climb to the goal after the call whose body ended.
        Frame* cur = E;
        for (;;) {
            Frame* below = cur;
            cur = cur->parent;
            if (!cur) {
                printAnswer(below);
                goto exit_;
            }
            if (tracing) [[unlikely]] tracePort(cur->current, kPortExit, cur);
            G = cur->current->link;
            if (G) {
                E = frameInit(E, cur);
                break;
            }
        }
    }
    if (solveDepth >= maxSolveDepth) {
        errorCode = kErrTreeTooDeep;
        goto exit_;
    }
    ++solveDepth;
    levelStack[solveDepth] = E->level;
    levelStack[solveDepth + 1] = 0;

goal_:
    currentFrame = E;
    E->current = G;
    next = G->link;
    G = deref(G);
    freshGoal = false;
    textGoal = false;
    if (G->kind == NK_STRUCT_V && !(literalMode | tracing) &&
        (G->spare & (term::kGoalMeasured | term::kGoalEvaluates)) == term::kGoalMeasured) {
        uint32_t room = store.headroom();
        if (G->clauseId < room / 4 && !store.heapLow()) {
            // The goal stays clause text, read through E: only its new variables are made,
            // and the registry counts the copy that is not.
            size_t start = store.arenaTop();
            if (!(G->spare & term::kGoalKnownVariables)) {
                makeGoalVariables(E, G);
                if (store.arenaTop() != start && store.heapLow())
                    store.pendingError = kErrHeapSpent;
            }
            store.recordRunWithin(G->clauseId, start);
            if (store.pendingError) [[unlikely]] takeStoreError();
            if (errorCode > 0) [[unlikely]] goto exit_;
            textGoal = true;
            const Atom* f = G->functor;
            if (!f->firstClause) goto lookup_;
            // The set-up below for a text goal, without the tests that cannot hold here.
            builtinGoal = false;
            // The record is read straight from the functor, not through its head: the
            // comparison of keys below need not wait for two more reads.
            cr = &clauseRecords[f->firstClause];
            C = cr->head;
            goalKey = 0;
            if (Node* a = G->args) {
                if (a->kind == NK_CVAR) a = E->slots[a->varno - 1];
                if (a) goalKey = matchKey(derefBound(a));
            }
            // The room left once the goal's blocks are counted, less the margin for the head.
            uint32_t extra = 3 * G->clauseId + 64;
            placeRoom = room > extra ? room - extra : 0;
            goto tryRecord_;
        }
    }
    if (G->kind == NK_BUILTIN_V && !literalMode &&
               (G->spare & (term::kGoalMeasured | term::kGoalEvaluates)) == term::kGoalMeasured &&
               G->clauseId < store.headroom() && !store.heapLow()) {
        // The comparisons and identities, < to \==, decided in place.
        if (!tracing && G->code >= kBiLess && G->code <= kBiNotSame && compareInPlace(G, E)) {
            // Decided on the clause text; the registry counts the copy that was not made.
            ++inferences;
            if (errorCode > 0) [[unlikely]] goto exit_;
            builtinGoal = true;
            C = nullptr;
            N = 0;
            goto after_;
        }
        goalFrame = E;
        freshGoal = true;
        G = copyBuiltinGoal(E, G);
        if (errorCode > 0) [[unlikely]] goto exit_;
    } else if (G->kind == NK_STRUCT_V || G->kind == NK_BUILTIN_V) {
        goalFrame = E;
        freshGoal = true;
        G = instantiate(E, G);
        if (errorCode > 0) [[unlikely]] goto exit_;
    } else if (G->kind == NK_ATOM) {
        G = newStruct(G->atom, nullptr);
        if (errorCode > 0) [[unlikely]] goto exit_;
    }
lookup_:
    if (tracing) [[unlikely]] tracePort(G, kPortCall, E);
    builtinGoal = G->kind == NK_BUILTIN;
    if (builtinGoal) {
        C = nullptr;
    } else {
        C = (G->kind == NK_STRUCT || G->kind == NK_STRUCT_V) ? firstClause(G->functor) : nullptr;
        if (!C) {
            if (failOnUndefined) {
                failOnUndefined = false;
                successFlag = false;
                goto fail_;
            }
            raiseWithChain(kErrUndefined);
            goto exit_;
        }
        // A run-time goal (a text goal has its own set-up above).
        goalKey = 0;
        if (Node* a = G->args; a && !tracing && !literalMode) goalKey = matchKey(deref(a));
        // Heads matched in place are those whose blocks stay below placeRoom: then no copy
        // can strike a registry limit. Near the registry's end, on low heap or in the literal
        // mode, heads are matched as copies (ground heads need none).
        uint32_t room = store.headroom();
        placeRoom = literalMode || store.heapLow() ? 1 : room > 1 ? room : 1;
    }

try_:
    if (builtinGoal) {
        N = 0;
        goalFrame = E;
        if (G->code == kBiIs) {
            // The assignment, the commonest built-in, reads its goal's arguments itself.
            successFlag = true;
            if (!(G->spare & term::kGoalSimpleAssign) || !assignQuick(G, E)) builtinAssign(G, E);
        } else if (G->code == kBiCut) {
            cut(E);  // the cut needs no arguments
        } else {
            Activation act{E, G, next, F, freshGoal};
            dispatchBuiltin(act);
            next = act.next;
            F = act.F;
        }
        ++inferences;
        if (errorCode > 0) [[unlikely]] goto exit_;
        goto after_;
    }
    cr = &clauseRecords[C->clauseId];
tryRecord_:
    {
        int level = E->level + 1;
        if (level >= levelLimit) {
            errorCode = kErrCallLevels;
            goto exit_;
        }
        if (keysClash(goalKey, cr->firstKey) && cr->matchNodes < placeRoom) {
            // Heads whose first argument cannot meet the goal's fail at their first
            // comparison, with nothing bound, made or counted but the inference: they are
            // passed over here, one inference and two unifications each (the head's, and its
            // first argument's, which fails).
            if (!stopAfterUnifications && !graphicsOn && levelStack[solveDepth + 1] >= 0) {
                // Nothing but a key can change while heads are passed over: one look at the
                // keyboard serves the whole run of them.
                if (pollStops(2)) goto exit_;
                if (!tracing) {
                    // The goal's key is not 0 here (it clashed). The records of one predicate
                    // mostly lie one after another: the step to the neighbour is taken on a
                    // predicted branch, so that the next comparison need not wait for the
                    // link to be read, and the count is kept apart from memory.
                    const ClauseRecord* const base = clauseRecords.data();
                    uint64_t passed = 0;
                    for (;;) {
                        ++passed;
                        if (__builtin_expect(cr->nextAdjacent, 1)) {
                            ++cr;
                        } else {
                            // A functor of many clauses (whose records are never taken as
                            // adjacent): its index finds the next candidate at once.
                            if (cr->indexed) [[unlikely]] {
                                inferences += passed - 1;  // the heads before this one
                                goto indexed_;
                            }
                            uint32_t n = cr->nextSame;
                            if (!n) {
                                inferences += passed;
                                successFlag = false;
                                goto fail_;
                            }
                            cr = base + n;
                        }
                        uint64_t key = cr->firstKey;
                        if (key == 0 || key == goalKey || cr->matchNodes >= placeRoom) break;
                    }
                    inferences += passed;
                    C = cr->head;
                    goto matched_;
                }
            }
            if (false) {
            indexed_:
                // From the head cr on, the index finds the next candidate and counts the
                // heads passed over; where it cannot tell, they are stepped through below.
                uint64_t passed = 0;
                if (passByIndex(G->functor, cr, goalKey, placeRoom, passed)) {
                    inferences += passed;
                    if (!cr) {
                        successFlag = false;
                        goto fail_;
                    }
                    C = cr->head;
                    goto matched_;
                }
                if (errorCode > 0) goto exit_;
            }
            do {
                ++inferences;
                if (pollStops(2)) goto exit_;
                if (!cr->nextSame || levelStack[solveDepth + 1] < 0 || tracing) {
                    successFlag = false;
                    if (!tracing) goto fail_;
                    // The tracer shows every try from here on.
                    C = cr->nextSame && levelStack[solveDepth + 1] >= 0
                            ? clauseRecords[cr->nextSame].head : nullptr;
                    if (C) tracePort(G, kPortRedo, E);
                    if (C) goto try_;
                    goto fail_;
                }
                cr = &clauseRecords[cr->nextSame];
            } while (keysClash(goalKey, cr->firstKey) && cr->matchNodes < placeRoom);
            C = cr->head;
        }
    matched_:
        N = cr->nextSame;
        const ClauseRecord& rec = *cr;
        // A head matched in place: its copies are made unrecorded and the registry counts the
        // blocks of the literal copies in one run. Near the registry's end, on low heap or for
        // a head holding an evaluation call, the head is matched as a copy.
        uint32_t target = rec.matchNodes;
        bool inPlace = target < placeRoom;
        if (F->cap < maxVars) F = newFrame(false);
        F->parent = E;
        uint8_t used = rec.varCount;
        if (used <= kFrameMinSlots) {
            // A fixed-size clear: a string store of unknown length starts far too slowly.
            std::memset(F->slots, 0, sizeof(Node*) * kFrameMinSlots);
        } else {
            if (used > maxVars) used = static_cast<uint8_t>(maxVars);
            for (int i = 0; i < used; ++i) F->slots[i] = nullptr;
        }
        F->level = static_cast<uint32_t>(level);
        F->used = used;
        clauseTrail = trailTop;
        clauseMark = store.storeMark();
        F->current = C;
        if (inPlace) {
            size_t start = store.arenaTop();
            if (textGoal) {
                successFlag = rec.code ? matchHeadCode<true>(G, E, &headCode[rec.code], F)
                                       : unifyGoalHead(G, E, C, F);
            } else if (C->kind != NK_STRUCT_V) {
                successFlag = unify(G, C);
            } else {
                successFlag = rec.code ? matchHeadCode<false>(G, E, &headCode[rec.code], F)
                                       : unifyHead(G, C, F);
            }
            store.recordRunWithin(target, start);
            if (store.arenaTop() != start && store.heapLow()) store.pendingError = kErrHeapSpent;
            if (store.pendingError) [[unlikely]] takeStoreError();
            ++inferences;
            if (errorCode > 0) [[unlikely]] goto exit_;
            goto headDone;
        }
        {
            int copied = matchCopied(G, E, C, F, textGoal);
            if (copied < 0) goto exit_;
            successFlag = copied > 0;
        }
        ++inferences;
        if (errorCode > 0) [[unlikely]] goto exit_;
    headDone:
        if (!successFlag || rec.body == kBodyNone) goto after_;
        if (rec.body == kBodyCut) {
            N = 0;
            goto after_;
        }
        Node* B = C->body;
        if (N) {
            successFlag = solve(F, B);
            goto after_;
        }
        if (next || E->level <= 1) {
            E = F;
            G = B;
            successFlag = false;
            F = nullptr;
            frameFresh(F);
            if (errorCode > 0) [[unlikely]] goto exit_;
            goto continue_;
        }
        // A deterministic last call: the clause's frame takes the caller's place.
        F->parent = E->parent;
        Frame* t = E;
        E = F;
        F = t;
        G = B;
        goto goal_;
    }

after_:
    if (errorCode > 0) [[unlikely]] goto exit_;
    if (successFlag) {
        if (tracing && !builtinGoal) tracePort(G, kPortExit, E);
        if (!N) {
            G = next;
            if (!G) goto continue_;
            goto goal_;
        }
        F = frameInit(F, E);
        successFlag = solve(F, next);
        if (errorCode > 0) [[unlikely]] goto exit_;
    }
    if (!builtinGoal) {
        if (levelStack[solveDepth + 1] < 0) {
            N = 0;
        } else if (N || tracing) {
            // Without another clause to try, the undoing below, to the activation's own marks,
            // covers this one; for the tracer the goal is shown with the clause undone first.
            undoTo(clauseTrail, clauseMark);
        }
    }
    if (N) {
        if (tracing) [[unlikely]] tracePort(G, kPortRedo, E);
        cr = &clauseRecords[N];
        C = cr->head;
        goto tryRecord_;
    }

fail_:
    if (tracing) [[unlikely]] tracePort(G, kPortFail, E);
    undoTo(savedTrail, savedMark);
    // Everything made since the entry is undone: removed clauses added since can be reused.
    if (retiredNewest > savedClock) [[unlikely]] reclaimRetired(savedClock);

exit_:
    solveDepth = savedDepth;
    return successFlag;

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
        if (errorCode > 0) return -1;
    }
    if (C->kind != NK_STRUCT_V) return unify(goal, C);
    Node* H = instantiate(F, C);
    if (errorCode > 0) return -1;
    return unify(goal, H);
}

// A built-in goal without evaluation calls, copied unrecorded; its blocks counted in one run.
Node* Interpreter::copyBuiltinGoal(Frame* E, Node* G) {
    uint32_t blocks = G->clauseId;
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
            Node* slot = E->slots[a->varno - 1];
            if (!slot) return false;
            arg[i] = derefBound(slot);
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
    store.recordRunWithin(G->clauseId, store.arenaTop());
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

void Interpreter::printAnswer(Frame* last) {
    if (queryVarCount == 0 && !answerShown) {
        scr.write("\r\n");
        outText(cp(" Да"));
        outLineEnd();
        scr.write(std::to_string(inferences));
        scr.write(cp(" логических выводов"));
        scr.write("\r\n");
    } else {
        scr.write("\r\n");
        for (int i = 1; i <= queryVarCount && errorCode <= 0; ++i) {
            const std::string& name = varNames[i];
            if (name.size() < 8) outText(std::string(8 - name.size(), ' '));
            outText(name);
            outText(" = ");
            writeTerm(last->slots[i - 1]);
            outLineEnd();
        }
        answerShown = true;
        outLineEnd();
        scr.write(std::to_string(inferences));
        scr.write(cp(" логических выводов"));
        scr.write("\r\n");
    }
    if (errorCode > 0) return;
    if (queryVarCount == 0) {
        successFlag = true;
        errorCode = kQueryDone;
        return;
    }
    if (allSolutions) {
        successFlag = false;
        return;
    }
    scr.flushSink();
    platform::KeyCode k = kbd.readKeyCode();
    uint8_t ch = platform::keyChar(k);
    if (ch == 3) {
        errorCode = kStopCtrlC;
    } else if (ch == 0) {
        errorCode = platform::keyScan(k) == platform::keyScan(kKeyF10) ? kStopF10 : kQueryDone;
    } else {
        scr.write(std::string_view(reinterpret_cast<const char*>(&ch), 1));
        successFlag = ch != ';';
        if (ch != ';') errorCode = kQueryDone;
    }
}

}  // namespace korventa
