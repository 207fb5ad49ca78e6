// The clause database: one list of clause heads in the order of addition, and beside it, for
// each functor, the chain of its own clauses in the same order, so that the solver steps from
// candidate to candidate without passing the clauses of other predicates.
#include <algorithm>
#include <vector>

#include "toplevel/Interpreter.h"

namespace korventa {

void Interpreter::resetClauses() {
    clauseHead = clauseTail = nullptr;
    clauseRecords.clear();
    clauseRecords.push_back(ClauseRecord{});  // record 0 stands for "none"
    clauseLife.assign(1, ClauseLife{});
    headCode.clear();
    headCode.push_back(HeadStep{});  // code 0 stands for "none"
    freeRecords.clear();
    freeCode.clear();
    clauseClock = 0;
    retiredNewest = 0;
    argIndexes.assign(1, FunctorIndex{});
    indexBytes = 0;
    chargeDatabase();
}

void Interpreter::chargeDatabase() {
    size_t bytes = clauseRecords.capacity() * sizeof(ClauseRecord) +
                   clauseLife.capacity() * sizeof(ClauseLife) +
                   headCode.capacity() * sizeof(HeadStep) +
                   (retiredClauses.capacity() + freeRecords.capacity()) * sizeof(void*) +
                   indexBytes;
    if (bytes == store.databaseBytes()) return;
    store.setDatabaseBytes(bytes);
    if (store.pendingError) takeStoreError();
}

namespace {

// Nodes an instantiation of the term makes, and whether it meets an evaluation call.
void measure(const Node* t, uint32_t& nodes, bool& evaluates) {
    ++nodes;
    if (!term::isStructKind(t->kind)) return;
    if (term::isBuiltinKind(t->kind) && t->code == kBiEval) evaluates = true;
    for (const Node* a = t->args; a; a = a->link) measure(a, nodes, evaluates);
}

// The clause variables a term holds, one bit per number, and the highest number.
void variablesOf(const Node* t, uint64_t& vars, int& highest) {
    for (;;) {
        if (t->kind == term::NK_CVAR) {
            vars |= uint64_t(1) << (t->varno - 1);
            if (t->varno > highest) highest = t->varno;
            return;
        }
        if (!term::isStructKind(t->kind) || !t->args) return;
        const Node* a = t->args;
        for (; a->link; a = a->link) variablesOf(a, vars, highest);
        t = a;
    }
}

bool isLeaf(const Node* t) {
    return t->kind == term::NK_INT || t->kind == term::NK_REAL || t->kind == term::NK_ATOM ||
           t->kind == term::NK_CVAR;
}

// The step of a leaf; `met` holds the variables the match has met before it.
HeadStep leafStep(Node* t, uint64_t& met) {
    if (t->kind != term::NK_CVAR) return HeadStep{HS_CONST, 0, 0, 0, t};
    uint64_t bit = uint64_t(1) << (t->varno - 1);
    uint8_t kind = met & bit ? HS_VAR : HS_FIRST;
    met |= bit;
    return HeadStep{kind, static_cast<uint8_t>(t->varno - 1), 0, 0, t};
}

// The steps of one argument of a head and of everything in it, in the order the unification
// meets them; false for a node the code does not stand for. A nested structure is compiled by
// a call of its own, its last argument (a list's tail) in this loop.
bool compileArgument(Node* a, std::vector<HeadStep>& out, uint64_t& met, int depth) {
    std::vector<size_t> open;  // the structures whose last argument this loop goes on with
    bool ok = true;
    for (;;) {
        if (isLeaf(a)) {
            out.push_back(leafStep(a, met));
            break;
        }
        if (!term::isStructKind(a->kind) || depth == 0) {
            ok = false;
            break;
        }
        size_t at = out.size();
        out.push_back(HeadStep{HS_STRUCT, 0, 0, 0, a});
        open.push_back(at);
        uint32_t n = 0;
        Node* b = a->args;
        for (; b && ok; b = b->link) {
            if (++n > 0xFFFF) ok = false;
            else if (b->link) ok = compileArgument(b, out, met, depth - 1);
            else break;
        }
        if (!ok) break;
        out[at].arity = static_cast<uint16_t>(n);
        if (!b) break;
        a = b;
    }
    for (size_t at : open) {
        if (out.size() - at > UINT32_MAX) return false;
        out[at].size = static_cast<uint32_t>(out.size() - at);
        // A structure of leaves alone is marked (its `slot` is 1): it is matched without a
        // tail to go into.
        bool leaves = out[at].size == out[at].arity + 1u;
        for (size_t i = at + 1; leaves && i < out.size(); ++i) leaves = out[i].kind != HS_STRUCT;
        out[at].slot = leaves;
    }
    return ok;
}

// Appends the match code of a head (a structure without evaluation calls); false when the head
// is of a shape the code does not stand for (it is then matched as a copy).
bool compileHead(Node* head, std::vector<HeadStep>& out) {
    if (!term::isStructKind(head->kind)) return false;
    // A head of the list functor: its tail pair follows the list rule of unification, which
    // the copy keeps.
    if (head->functor->name == ".") return false;
    size_t at = out.size();
    out.push_back(HeadStep{HS_HEAD, 0, 0, 0, head});
    uint64_t met = 0;
    uint32_t arity = 0;
    // Deeper heads than the reader makes are matched as copies.
    constexpr int kDepth = 1000;
    for (Node* a = head->args; a; a = a->link) {
        if (++arity > 0xFFFF || !compileArgument(a, out, met, kDepth)) return false;
    }
    out[at].arity = static_cast<uint16_t>(arity);
    return true;
}

bool leafArguments(const Node* g) {
    for (const Node* a = g->args; a; a = a->link)
        if (!isLeaf(a)) return false;
    return true;
}

}  // namespace

void Interpreter::addClause(Node* clause, Node* goals, bool atEnd) {
    // A record given back by a removed clause is taken before a new one.
    uint32_t id = static_cast<uint32_t>(clauseRecords.size());
    if (!freeRecords.empty()) {
        id = freeRecords.back();
        freeRecords.pop_back();
    }
    uint32_t nodes = 0;
    bool evaluates = false;
    if (!stackLow()) measure(clause, nodes, evaluates);
    else evaluates = true;  // too deep to measure: matched by the copy
    uint64_t firstKey = 0;
    if (!evaluates && clause->args) firstKey = matchKey(clause->args);
    // The variables met so far, in the order the clause runs: the head binds every variable it
    // holds, and every goal reached either makes or instantiates the variables it holds. A
    // goal holding none met for the first time needs no variables made when it is called.
    uint64_t seen = 0;
    int highest = 0;
    bool seenKnown = !stackLow();
    if (seenKnown) variablesOf(clause, seen, highest);
    for (Node* g = goals; g; g = g->link) {
        if (stackLow()) {
            seenKnown = false;
            continue;
        }
        uint64_t vars = 0;
        variablesOf(g, vars, highest);
        if (g->kind != term::NK_STRUCT_V && g->kind != term::NK_BUILTIN_V) {
            // The assignment reads its variables through the frame, and any other kind of
            // goal may leave its variables unmade: what it holds is not counted as met.
            vars = 0;
        }
        if (g->kind == term::NK_STRUCT_V || g->kind == term::NK_BUILTIN_V) {
            uint32_t goalNodes = 0;
            bool goalEvaluates = false;
            measure(g, goalNodes, goalEvaluates);
            g->goalBlocks = goalNodes;
            g->flags = term::kGoalMeasured | (goalEvaluates ? term::kGoalEvaluates : 0);
            if (seenKnown && (vars & ~seen) == 0) g->flags |= term::kGoalKnownVariables;
            if (leafArguments(g)) g->flags |= term::kGoalLeafArguments;
        }
        seen |= vars;
    }
    if (!seenKnown) highest = term::kMaxVars;
    uint32_t matchNodes = evaluates ? UINT32_MAX : clause->kind == term::NK_STRUCT_V ? nodes : 0;
    const Node* b = goals;
    uint8_t body = !b ? kBodyNone
                   : !b->link && term::isBuiltinKind(b->kind) && b->code == kBiCut ? kBodyCut
                                                                               : kBodyGoals;
    uint32_t code = 0;
    uint32_t steps = 0;
    if (!evaluates) {
        // Made at the end; moved into the place of removed code of the same length if there
        // is one (the end is then given back).
        size_t at = headCode.size();
        if (at <= UINT32_MAX && compileHead(clause, headCode) && headCode.size() - at <= UINT32_MAX) {
            steps = static_cast<uint32_t>(headCode.size() - at);
            code = static_cast<uint32_t>(at);
            if (steps < freeCode.size() && !freeCode[steps].empty()) {
                code = freeCode[steps].back();
                freeCode[steps].pop_back();
                std::copy(headCode.begin() + static_cast<std::ptrdiff_t>(at), headCode.end(),
                          headCode.begin() + code);
                headCode.resize(at);
            }
        } else {
            headCode.resize(at);
        }
    }
    const ClauseRecord made{clause, goals, 0, 0, nodes, static_cast<uint8_t>(highest), matchNodes,
                            body, clause->functor->indexSlot != 0, firstKey, code};
    const ClauseLife life{++clauseClock, 0, steps};
    // Each table is written by index, so that a table that could not grow (the run then ends
    // in error 111) leaves the others in step.
    if (id == clauseRecords.size()) clauseRecords.push_back(made);
    else clauseRecords[id] = made;
    if (clauseLife.size() <= id) clauseLife.resize(id + 1);
    clauseLife[id] = life;
    clause->record = id;
    Atom* f = clause->functor;
    ++f->clauseCount;
    ClauseRecord& r = clauseRecords[id];
    if (atEnd) {
        clause->link = nullptr;
        if (!clauseHead) {
            clauseHead = clauseTail = clause;
        } else {
            clauseLife[id].prevAll = clauseTail->record;
            clauseTail->link = clause;
            clauseTail = clause;
        }
        r.prevSame = f->lastClause;
        if (f->lastClause) {
            clauseRecords[f->lastClause].nextSame = id;
            clauseRecords[f->lastClause].nextAdjacent = id == f->lastClause + 1 && !f->indexSlot;
        } else {
            f->firstClause = id;
        }
        f->lastClause = id;
    } else {
        if (clauseHead) clauseLife[clauseHead->record].prevAll = id;
        clause->link = clauseHead;
        clauseHead = clause;
        if (!clauseTail) clauseTail = clause;
        r.nextSame = f->firstClause;
        if (f->firstClause) clauseRecords[f->firstClause].prevSame = id;
        else f->lastClause = id;
        f->firstClause = id;
    }
    indexAdd(f, id, atEnd);
    chargeDatabase();
}

Node* Interpreter::nextClause(const Node* clause) const {
    uint32_t n = clauseRecords[clause->record].nextSame;
    return n ? clauseRecords[n].head : nullptr;
}

void Interpreter::removeClause(Node* clause) {
    const uint32_t id = clause->record;
    ClauseLife& life = clauseLife[id];
    Node* predecessor = life.prevAll ? clauseRecords[life.prevAll].head : nullptr;
    if (clause == clauseHead) clauseHead = clause->link;
    if (clause == clauseTail) clauseTail = predecessor;
    if (predecessor) predecessor->link = clause->link;
    if (clause->link) clauseLife[clause->link->record].prevAll = life.prevAll;
    ClauseRecord& r = clauseRecords[id];
    Atom* f = clause->functor;
    --f->clauseCount;
    life.removed = true;
    if (r.prevSame) {
        clauseRecords[r.prevSame].nextSame = r.nextSame;
        clauseRecords[r.prevSame].nextAdjacent = r.nextSame == r.prevSame + 1 && !f->indexSlot;
    } else {
        f->firstClause = r.nextSame;
    }
    if (r.nextSame) clauseRecords[r.nextSame].prevSame = r.prevSame;
    else f->lastClause = r.prevSame;
    // A goal that already holds this clause as its next candidate still steps on from it to
    // the clause that followed it (its own chain link is kept), as the single list did: that
    // record is then not given back while this one is kept.
    if (r.nextSame) ++clauseLife[r.nextSame].heldBy;
    indexRemove(f, id);
}

// ---- the functors' indexes ---------------------------------------------------------------------

void PlaceList::makeRoomInFront() {
    const size_t n = size();
    const size_t room = std::max<size_t>(4, n);
    std::vector<Place> grown(room + n);
    std::copy(begin(), end(), grown.begin() + static_cast<std::ptrdiff_t>(room));
    v_.swap(grown);
    head_ = room;
}

void PlaceList::erase(int64_t stamp) {
    const Place* at = from(stamp);
    if (!at || at->stamp != stamp) return;
    const size_t i = static_cast<size_t>(at - v_.data());
    if (i == head_) {
        ++head_;
    } else if (i + 1 == v_.size()) {
        v_.pop_back();
    } else {
        v_.erase(v_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (head_ == v_.size()) {
        v_.clear();
        head_ = 0;
    } else if (head_ > 64 && head_ > v_.size() / 2) {
        // A list emptied from its front gives the room back once it is most of the list.
        v_.erase(v_.begin(), v_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

uint64_t Interpreter::argumentKey(const ClauseRecord& r, int k) const {
    if (k == 0) return r.firstKey;
    if (r.matchNodes == UINT32_MAX) return 0;  // an evaluation call: matched as a copy
    const Node* a = r.head->args;
    for (int i = 0; a && i < k; ++i) a = a->link;
    return a ? matchKey(a) : 0;
}

void Interpreter::chargeIndex(FunctorIndex& x) {
    size_t bytes = x.live.capacity() * sizeof(int32_t);
    for (const ArgumentIndex& a : x.args) {
        if (!a.built) continue;
        bytes += a.open.bytes() + a.byKey.bucket_count() * sizeof(void*);
        for (const auto& [key, places] : a.byKey) bytes += 64 + places.bytes();
    }
    indexBytes += bytes;
    indexBytes -= x.bytes;
    x.bytes = bytes;
}

void Interpreter::countLive(const Atom* f, FunctorIndex& x) {
    // Room for as many clauses again at either end before the count is made anew.
    const int64_t span = x.hi - x.lo;
    const int64_t room = std::max<int64_t>(64, span);
    x.liveBase = x.lo - room;
    x.live.assign(static_cast<size_t>(span + 2 * room), 0);
    for (uint32_t id = f->firstClause; id; id = clauseRecords[id].nextSame)
        x.live[static_cast<size_t>(clauseLife[id].stamp - x.liveBase)] = 1;
    // Each entry takes in its children's sums: the tree made in one pass.
    const size_t n = x.live.size();
    for (size_t i = 1; i <= n; ++i) {
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n) x.live[parent - 1] += x.live[i - 1];
    }
    x.dense = false;
}

void Interpreter::placeClause(ArgumentIndex& a, int k, uint32_t id, bool atEnd) {
    const ClauseRecord& r = clauseRecords[id];
    const Place p{clauseLife[id].stamp, id};
    const uint64_t key = argumentKey(r, k);
    PlaceList* list = &a.open;
    if (key) {
        list = &a.byKey[key];
        a.maxMatch = std::max(a.maxMatch, r.matchNodes);
    }
    if (atEnd) list->pushBack(p);
    else list->pushFront(p);
}

void Interpreter::indexAdd(Atom* f, uint32_t id, bool atEnd) {
    if (!f->indexSlot) {
        if (f->clauseCount < kIndexFrom || argIndexes.size() > UINT32_MAX - 1) return;
        f->indexSlot = static_cast<uint32_t>(argIndexes.size());
        argIndexes.emplace_back();
        FunctorIndex& x = argIndexes.back();
        // The solver's step to an adjacent record does not look at the index.
        for (uint32_t r = f->firstClause; r; r = clauseRecords[r].nextSame) {
            clauseRecords[r].indexed = true;
            clauseRecords[r].nextAdjacent = false;
            clauseLife[r].stamp = x.hi++;
        }
        return;
    }
    FunctorIndex& x = argIndexes[f->indexSlot];
    const int64_t stamp = atEnd ? x.hi++ : --x.lo;
    clauseLife[id].stamp = stamp;
    if (!x.dense) {
        const int64_t at = stamp - x.liveBase;
        if (at < 0 || at >= static_cast<int64_t>(x.live.size())) {
            countLive(f, x);
        } else {
            for (size_t i = static_cast<size_t>(at) + 1; i <= x.live.size(); i += i & (~i + 1))
                ++x.live[i - 1];
        }
    }
    for (int k = 0; k < kIndexedArguments; ++k)
        if (x.args[k].built) placeClause(x.args[k], k, id, atEnd);
    chargeIndex(x);
}

void Interpreter::indexRemove(Atom* f, uint32_t id) {
    if (!f->indexSlot) return;
    FunctorIndex& x = argIndexes[f->indexSlot];
    const int64_t stamp = clauseLife[id].stamp;
    const ClauseRecord& r = clauseRecords[id];
    for (int k = 0; k < kIndexedArguments; ++k) {
        ArgumentIndex& a = x.args[k];
        if (!a.built) continue;
        const uint64_t key = argumentKey(r, k);
        if (!key) {
            a.open.erase(stamp);
            continue;
        }
        auto it = a.byKey.find(key);
        if (it == a.byKey.end()) continue;
        it->second.erase(stamp);
        if (it->second.empty()) a.byKey.erase(it);
    }
    if (x.dense) {
        // Taken from either end, the chain's stamps stay without a gap.
        if (stamp == x.lo) ++x.lo;
        else if (stamp == x.hi - 1) --x.hi;
        else countLive(f, x);
    } else {
        const size_t at = static_cast<size_t>(stamp - x.liveBase);
        for (size_t i = at + 1; i <= x.live.size(); i += i & (~i + 1)) --x.live[i - 1];
    }
    chargeIndex(x);
}

ArgumentIndex* Interpreter::argumentIndex(const Atom* f, int k) {
    FunctorIndex& x = argIndexes[f->indexSlot];
    ArgumentIndex& a = x.args[k];
    if (a.built) return &a;
    a.built = true;
    for (uint32_t id = f->firstClause; id; id = clauseRecords[id].nextSame) placeClause(a, k, id, true);
    chargeIndex(x);
    chargeDatabase();
    return hasError() ? nullptr : &a;
}

bool Interpreter::passByIndex(const Atom* f, const ClauseRecord*& cr, uint64_t goalKey,
                              uint32_t placeRoom, uint64_t& passed) {
    if (!f->indexSlot) return false;
    const uint32_t id = static_cast<uint32_t>(cr - clauseRecords.data());
    // A removed clause a goal still holds is not in the chain.
    if (clauseLife[id].removed) return false;
    const ArgumentIndex* a = argumentIndex(f, 0);
    // A head too large to be matched in place is tried as a copy rather than passed over.
    if (!a || a->maxMatch >= placeRoom) return false;
    const FunctorIndex& x = argIndexes[f->indexSlot];
    const int64_t from = clauseLife[id].stamp;
    const uint64_t at = x.rank(from);
    const Place* next = a->candidate(goalKey, from + 1);
    if (!next) {
        passed += f->clauseCount - at;
        cr = nullptr;
    } else {
        passed += x.rank(next->stamp) - at;
        cr = &clauseRecords[next->id];
    }
    return true;
}

// ---- removed clauses ---------------------------------------------------------------------------
// A clause removed while a query runs may still be referred to by the goals of that query: it
// is kept (retired) and its nodes, record and match code are given back once nothing can refer
// to it any more.

// Every node of a stored term, once: the shared empty list belongs to no clause.
template <typename Visit>
static void eachClauseNode(Node* n, Node* shared, Visit&& visit, int depth = 0) {
    if (!n || n == shared || depth > 100000) return;
    if (term::isStructKind(n->kind)) {
        for (Node* a = n->args; a;) {
            Node* next = a->link;
            eachClauseNode(a, shared, visit, depth + 1);
            a = next;
        }
    }
    visit(n);
}

void Interpreter::retireClause(Node* clause) {
    if (stackLow()) return;  // too deep to walk: its nodes stay where they are
    auto count = [&](Node* n) { ++store.owed[n->kind]; };
    for (Node* g = clauseGoals(clause); g; g = g->link) eachClauseNode(g, emptyList, count);
    eachClauseNode(clause, emptyList, count);
    retiredClauses.push_back(clause);
    retiredNewest = std::max(retiredNewest, clauseLife[clause->record].born);
    chargeDatabase();
}

void Interpreter::releaseClause(Node* c) {
    // The free lists get back as many nodes as are still owed to them; the rest were handed
    // out as fresh memory meanwhile.
    auto give = [&](Node* n) {
        if (store.owed[n->kind] > 0) {
            --store.owed[n->kind];
            store.recycle(n);
        }
    };
    const uint32_t id = c->record;
    ClauseRecord& r = clauseRecords[id];
    Node* const body = r.goals;
    if (r.nextSame) --clauseLife[r.nextSame].heldBy;
    const uint32_t steps = clauseLife[id].codeSteps;
    if (r.code && steps) {
        if (freeCode.size() <= steps) freeCode.resize(steps + 1);
        freeCode[steps].push_back(r.code);
    }
    r = ClauseRecord{};
    clauseLife[id] = ClauseLife{};
    freeRecords.push_back(id);
    std::vector<Node*> goals;
    for (Node* g = body; g; g = g->link) goals.push_back(g);
    for (Node* g : goals) eachClauseNode(g, emptyList, give);
    eachClauseNode(c, emptyList, give);
}

void Interpreter::recycleRetired() {
    // The query has ended: nothing refers to a removed clause any more.
    for (Node* c : retiredClauses) releaseClause(c);
    retiredClauses.clear();
    retiredNewest = 0;
    chargeDatabase();
}

void Interpreter::reclaimRetired(uint64_t enteredAt) {
    // An activation entered at clock `enteredAt` has failed: whatever it made is undone, so a
    // removed clause added after it was entered is referred to by nothing, unless a removed
    // record kept for a goal still leads to it (heldBy). Giving one back may free another.
    bool again = true;
    while (again) {
        again = false;
        size_t kept = 0;
        uint64_t newest = 0;
        for (Node* c : retiredClauses) {
            const ClauseLife& life = clauseLife[c->record];
            if (life.born > enteredAt && life.heldBy == 0) {
                again |= clauseRecords[c->record].nextSame != 0;
                releaseClause(c);
                continue;
            }
            newest = std::max(newest, life.born);
            retiredClauses[kept++] = c;
        }
        retiredClauses.resize(kept);
        retiredNewest = newest;
        if (newest <= enteredAt) break;
    }
}

}  // namespace korventa
