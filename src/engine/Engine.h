// The engine: unification and the copying of terms (engine/Unify.cpp), the clause database with
// its first-argument index and the match code of its heads (engine/Database.cpp), and the
// solver (engine/Solver.cpp). This header holds what the engine exports and its part of the
// run's state.
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "term/Atoms.h"
#include "term/Node.h"
#include "term/Store.h"
#include "term/Trail.h"

namespace korventa::engine {

using term::Atom;
using term::Frame;
using term::Node;

// ---- limits --------------------------------------------------------------------------------
constexpr int kMaxSolveDepth = 2399;    // goal entries active at once (small memory model)
constexpr int kLevelLimit = 255;        // a frame may not reach this call level (small model)
// The large memory model: no limit on the call level (a 64-bit count, which a run cannot wrap),
// the goal entries as many as its level stack could take (and the machine stack, error 199).
constexpr int64_t kLargeLevelLimit = INT64_MAX;
#ifdef __EMSCRIPTEN__
// The browser's memory commits what is asked for: a smaller stack, still far past 2399.
constexpr size_t kLargeSolveDepth = size_t(1) << 20;
#else
constexpr size_t kLargeSolveDepth = size_t(1) << 26;
#endif

// The solver's activation as a built-in sees it: the goal, its frame, the goals after it and
// the spare frame. Built-ins that splice goals rewrite `next`.
struct Activation {
    Frame* E;
    Node* G;
    // The goals after G and the solver's spare frame: a built-in may change either, and the
    // solver takes them back once it returns.
    Node* next;
    Frame* F;
    bool fresh;  // G was instantiated for this call: its argument nodes are its own
    bool text = false;  // G is clause text: its variables are read through E's slots
};

// A database clause's bookkeeping beside its head node: the neighbours among the clauses of
// the same functor and in the whole database, so that lookup follows the functor's own chain.
constexpr uint8_t kBodyNone = 0, kBodyCut = 1, kBodyGoals = 2;

// A cut at `depth` in a frame of `level`: from `depth` down, every entry of the level stack at or
// above the level is made negative (its goal's alternatives are cut), passing over entries made
// negative before, down to the first entry below the level (or through entry 0). `floors` beside
// each negative entry leads past the negative entries below it.
// Entries of the level stack: levels, negative where cut, and the depths of their floors.
using LevelEntry = int64_t;
using FloorEntry = int32_t;
void cutLevels(LevelEntry* levels, FloorEntry* floors, int depth, int64_t level);

struct ClauseRecord {
    Node* head;
    Node* goals;  // the first goal of its body, linked to the next; nil for a fact
    uint32_t nextSame, prevSame;  // record indices, 0 for none
    // Blocks an instantiation of the head takes: the head is matched against the goal without
    // copying it, and the registry still counts what the copy would have taken.
    uint32_t headNodes;
    // Frame slots the clause uses (its highest variable number): only these are cleared
    // when the clause is tried.
    uint8_t varCount;
    // Blocks matching the head takes: headNodes for a head holding variables, else 0; for a
    // head holding an evaluation call, which is matched by copying (for its error), the
    // largest number, so that it is never matched in place.
    uint32_t matchNodes;
    // What follows the head: kBodyNone, kBodyCut (a lone cut) or kBodyGoals.
    uint8_t body;
    // Its functor has an index (FunctorIndex): set on every record of the chain.
    bool indexed = false;
    // What the head's first argument must meet (matchKey); 0 when anything may match it.
    uint64_t firstKey;
    // Where the head's match code begins in Interpreter::headCode; 0 for a head matched on
    // its text alone.
    uint32_t code = 0;
    // nextSame is the record right after this one, as it mostly is for clauses read in order:
    // the solver then steps to it without reading the link.
    bool nextAdjacent = false;
};

// What the database keeps of a record's life beside it, apart from what the solver reads: when
// its clause was added, and what must be given back when the record is.
struct ClauseLife {
    uint64_t born = 0;       // the database's clock when the clause was added
    uint32_t heldBy = 0;     // removed records whose kept link still leads to this one
    uint32_t codeSteps = 0;  // the length of its head's match code
    // The previous clause of the whole database, 0 for none, so that a clause is unlinked
    // without a walk from the database's head.
    uint32_t prevAll = 0;
    // Its place in its functor's chain once the functor is indexed: clauses appended take
    // rising stamps, those added at the front falling ones, and a stamp never changes.
    int64_t stamp = 0;
    bool removed = false;    // out of the chain (a goal may still hold it)
};

// The index of a functor with many clauses. Its clauses are ordered by their stamps; for one
// argument at a time, built when a goal first asks for it, the places of the clauses of each
// key and those of key 0 (which any key may meet). The candidates for a goal's key are the
// clauses of that key and those of key 0, in chain order. The solver reads from it where it
// would pass over the heads between them one by one: the same heads are passed over (counted
// one inference each, by their ranks in the chain) and the same candidate is tried. Every
// change of the chain is made in the index in place.
constexpr uint32_t kIndexFrom = 32;  // clauses a functor has before it is indexed
constexpr int kIndexedArguments = 4;  // the arguments, from the first, that may be indexed

struct Place {
    int64_t stamp;
    uint32_t id;  // the clause's record
};

// Places in stamp order, open at both ends: added at either end, taken out anywhere.
class PlaceList {
public:
    size_t size() const { return v_.size() - head_; }
    bool empty() const { return v_.size() == head_; }
    const Place* begin() const { return v_.data() + head_; }
    const Place* end() const { return v_.data() + v_.size(); }
    void pushBack(Place p) { v_.push_back(p); }
    void pushFront(Place p) {
        if (head_ == 0) makeRoomInFront();
        v_[--head_] = p;
    }
    // The first place at or after the stamp, nil for none.
    const Place* from(int64_t stamp) const {
        const Place* it = std::lower_bound(begin(), end(), stamp,
                                           [](const Place& p, int64_t s) { return p.stamp < s; });
        return it == end() ? nullptr : it;
    }
    void erase(int64_t stamp);
    size_t bytes() const { return v_.capacity() * sizeof(Place); }

private:
    void makeRoomInFront();
    std::vector<Place> v_;
    size_t head_ = 0;  // the places before it are unused
};

struct ArgumentIndex {
    bool built = false;
    uint32_t maxMatch = 0;  // the largest matchNodes of a clause with a key
    PlaceList open;         // the clauses of key 0
    std::unordered_map<uint64_t, PlaceList> byKey;
    // The first candidate for the key at or after the stamp, nil for none.
    const Place* candidate(uint64_t key, int64_t stamp) const {
        const Place* o = open.from(stamp);
        auto it = byKey.find(key);
        const Place* k = it == byKey.end() ? nullptr : it->second.from(stamp);
        if (!o) return k;
        if (!k) return o;
        return o->stamp < k->stamp ? o : k;
    }
};

struct FunctorIndex {
    int64_t lo = 0, hi = 0;  // the chain's stamps lie in [lo, hi)
    // Every stamp in [lo, hi) is in the chain, so that a clause's rank is its stamp less lo;
    // once a clause inside is removed, `live` counts the chain's stamps instead (a Fenwick
    // tree over the stamps from liveBase on).
    bool dense = true;
    int64_t liveBase = 0;
    std::vector<int32_t> live;
    size_t bytes = 0;  // what it takes, as counted in indexBytes
    ArgumentIndex args[kIndexedArguments];
    // The clauses of the chain before the stamp.
    uint64_t rank(int64_t stamp) const {
        if (dense) return static_cast<uint64_t>(stamp - lo);
        uint64_t n = 0;
        for (int64_t i = stamp - liveBase; i > 0; i &= i - 1) n += static_cast<uint64_t>(live[i - 1]);
        return n;
    }
};

// The match code of a clause head: one step per node of its arguments, in the order the
// unification meets them (a structure's step, then its arguments' steps), so that a head is
// matched, or built where a goal variable meets one of its structures, without dispatching on
// its nodes one call at a time. The first step (HS_HEAD) holds the head's arity.
enum HeadStepKind : uint8_t {
    HS_FIRST,   // a variable met for the first time in the match: its slot takes the term
    HS_VAR,     // a variable met before: the term is unified with its slot
    HS_CONST,   // a number or an atom
    HS_STRUCT,  // a structure of `arity` arguments, whose steps follow it (`size` in all)
    HS_HEAD,
};
struct HeadStep {
    uint8_t kind;
    uint8_t slot;    // HS_FIRST, HS_VAR: the variable's slot (its number less one); HS_STRUCT:
                     // 1 when its arguments are all leaves
    uint16_t arity;  // HS_STRUCT, HS_HEAD
    uint32_t size;   // HS_STRUCT: its steps and those of its arguments
    Node* text;      // the head's node at this place
};

// A summary of a term's principal symbol, for telling at a glance that two terms cannot
// unify: two non-zero keys that differ belong to terms that fail at their first comparison
// (different constants, different functors, or a structure without arguments against one
// with). Zero stands for "could match anything": variables, reals, anything else.
[[gnu::always_inline]] inline uint64_t matchKey(const term::Node* n) {
    // Tests in place of a jump table: the solver asks at every call, and an indirect jump
    // on the kind is mispredicted wherever calls alternate between kinds.
    constexpr unsigned kStructs = (1u << term::NK_STRUCT) | (1u << term::NK_STRUCT_V) |
                                  (1u << term::NK_BUILTIN) | (1u << term::NK_BUILTIN_V);
    unsigned k = n->kind;
    if ((1u << k) & kStructs) return reinterpret_cast<uintptr_t>(n->functor) | (n->args ? 2 : 3);
    if (k == term::NK_ATOM) return reinterpret_cast<uintptr_t>(n->atom) | 1;
    if (k == term::NK_INT) return (uint64_t(uint16_t(n->ival)) << 3) | 4;
    return 0;
}
inline bool keysClash(uint64_t a, uint64_t b) { return a && b && a != b; }

// The mask of `count` bytes of a word of eight from its byte `first` on, in the machine's order:
// the solver's rare-path word (EngineState::trap) is tested a few bytes at a time.
constexpr uint64_t trapBytes(int first, int count) {
    uint64_t mask = 0;
    for (int i = first; i < first + count; ++i)
        mask |= uint64_t{0xFF} << (8 * (std::endian::native == std::endian::little ? i : 7 - i));
    return mask;
}

// The solver's registers: where the search of the query being solved stands. A consulted
// file's own queries are solved over them, and give the caller's back when the file is read.
struct SolverRegisters {
    // The trail's top: one past the newest bound variable. A saved top is a TrailMark.
    using TrailMark = Node**;
    TrailMark trailTop = nullptr;   // one past the newest bound variable (EngineState::trail)
    int solveDepth = 0;             // goal entries active
    uint64_t inferences = 0;        // the query's inferences, as its report counts them
    Frame* currentFrame = nullptr;  // the frame of the goal being called (its answer's at the end)
    Frame* goalFrame = nullptr;     // the solver's current goal frame: where ВЫЧ may be evaluated
    bool answerShown = false;       // the query has shown an answer
};

// The engine's part of the run's state: its registers (SolverRegisters), the trail, the clause
// database and the solver's level stack and limits.
struct EngineState : SolverRegisters {
    explicit EngineState(term::Store& store) : trail(store.trailEntries()) { trailTop = trail.base(); }

    // The engine's share of a fresh run: no goal may fail for want of clauses, unification
    // binds, graphics mode is off, the tracer as the run's mode says, and no removed clause kept.
    void startRun(bool trace, bool allAnswers) {
        failOnUndefined = false;
        noBindMode = false;
        graphicsOn = false;
        tracing = trace;
        allSolutions = allAnswers;
        retiredClauses.clear();
    }
    // The registers as a query's clause is read: no goal entered, nothing bound, nothing counted
    // and no answer shown.
    void startQuery() {
        solveDepth = 0;
        trailTop = trail.base();
        levelStack[0] = 0;
        inferences = 0;
        answerShown = false;
    }

    // ---- unification (engine/Unify.cpp) ---------------------------------------------------------
    term::Trail trail;                // every variable bound, oldest first
    bool noBindMode = false;          // unify compares without binding (== and \\==)
    // The storing copy's renumbering table: run-time variable nodes or clause-variable numbers.
    struct RenumberKey { const Node* var; int cvar; };
    RenumberKey renumber[term::kMaxVars];  // each variable met, by its new number less one
    int renumberCount = 0;                 // entries in use
    bool varsSeen = false;                 // the term copied held a variable
    // A test setting: after this many unifications the run stops as if F10 had been pressed
    // (0: never). Lets endless computations be tested and fuzzed without a keyboard.
    uint64_t stopAfterUnifications = 0;  // set through setStopAfter, which keeps `counting`
    // literalMode, the test setting that copies every goal and head: in the solver's `trap`.

    // ---- clause database (engine/Database.cpp) --------------------------------------------------
    Node* clauseHead = nullptr;  // the first clause of the whole database
    Node* clauseTail = nullptr;  // its last
    std::vector<ClauseRecord> clauseRecords;  // each clause's record (Node::record); 0 unused
    // The match code of every head in the database (ClauseRecord::code); step 0 is unused.
    std::vector<HeadStep> headCode;
    // Beside each record, its life (ClauseLife), and the records and match code given back by
    // removed clauses, to be handed out again: the code by its length in steps.
    std::vector<ClauseLife> clauseLife;
    std::vector<uint32_t> freeRecords;           // records given back
    std::vector<std::vector<uint32_t>> freeCode;  // match code given back, by its length
    // Counts additions to the database: a clause added after an activation was entered can be
    // referred to by nothing older than that activation.
    uint64_t clauseClock = 0;
    // The functors' indexes (Atom::indexSlot; slot 0 unused) and the bytes they take.
    std::vector<FunctorIndex> argIndexes;
    size_t indexBytes = 0;
    // The largest `born` among the removed clauses still kept (retiredClauses), 0 for none.
    uint64_t retiredNewest = 0;
    // Clauses removed while a query runs: their nodes, records and match code are given back
    // when the query ends, or earlier, when an activation entered before they were added fails
    // (reclaimRetired): nothing can then refer to them any more.
    std::vector<Node*> retiredClauses;

    // ---- solver (engine/Solver.cpp) -------------------------------------------------------------
    // The limits of the memory model (setMemoryModel): goal entries active at once (error 109)
    // and the call level no frame may reach (error 108).
    int maxSolveDepth = kMaxSolveDepth;
    int64_t levelLimit = kLevelLimit;
    // Entry d: the level of the frame of the goal entered at depth d, made negative by a cut.
    LevelEntry* levelStack = smallLevels_;
    // Beside each entry the cut made negative: where below it the next entry not made negative
    // may lie (cutLevels), so that a cut passes over what earlier cuts marked in one step.
    FloorEntry* cutFloor = smallFloors_;
    // The two stacks of the small model, and the large model's (maxSolveDepth + 3 entries each,
    // reserved and touched only as deep as the search goes).
    LevelEntry smallLevels_[kMaxSolveDepth + 3] = {};
    FloorEntry smallFloors_[kMaxSolveDepth + 3] = {};
    std::unique_ptr<LevelEntry[]> largeLevels_;
    std::unique_ptr<FloorEntry[]> largeFloors_;
    bool successFlag = false;        // the goal just tried succeeded
    bool failOnUndefined = false;    // the goal `call` gave may name no clauses: it then fails
    // The rare paths of the solver's steps, one byte each of one word: each step asks `trap`
    // once, and looks at the bytes only where it is set.
    union {
        struct {
            // The tracer shows the ports: the run's mode, Ctrl-T, the trace built-ins.
            bool tracing;
            // The ports build the query's search tree (output/SearchTree.h): set for a query
            // while a tree is wanted, cleared once the tree is full.
            bool recording;
            // A test setting: every goal and head is copied before it is matched and every
            // expression evaluated node by node, as the algorithm reads literally. The short
            // cuts taken otherwise must give the same answers, counts and limits.
            bool literalMode;
            bool unusedByte_;  // always false
            // The graphics screen is shown (graphics mode): unifications present it.
            bool graphicsOn;
            // stopAfterUnifications is set (setStopAfter): every unification counts down, and
            // heads passed over are counted one by one.
            bool counting;
        };
        // The pairs of bytes that one test reads at once: the ports ask for tracing and
        // recording, every unification for graphicsOn and counting.
        struct {
            uint16_t ports;
            uint16_t literalPair_;  // literalMode and the byte after it
            uint16_t polls;
        };
        uint64_t trap = 0;
    };
    // The bytes of `trap` that send every goal and head the general route (a copy): the ports'
    // and literalMode.
    static constexpr uint64_t kTrapCopies = trapBytes(0, 3);
    // The test setting and its byte of `trap` together.
    void setStopAfter(uint64_t unifications) {
        stopAfterUnifications = unifications;
        counting = unifications != 0;
    }
    bool allSolutions = false;       // every solution is shown without asking for ";"

    // The machine stack: calls that recurse on the depth of a term or of the search compare
    // their frame address against this low-water mark (error 199).
    // Stack kept in reserve below the limit: room for the deepest frames between two checks
    // and for the error report that follows.
    static constexpr size_t kStackMargin = size_t(256) << 10;
#ifdef __EMSCRIPTEN__
    static constexpr size_t kWebFrameWeight = 512;  // the module's stack each watching frame takes
#endif
    const char* stackLimit = nullptr;  // the lowest address a watching frame may reach
    bool stackLow() const {
        // The address of a local, not the frame's address: asking for that would keep a frame
        // pointer in every function that watches the stack.
#ifdef __EMSCRIPTEN__
        // In the browser the engine's own call stack, which the module cannot see, holds most
        // of each frame and is the one that overflows. Every frame that watches the stack takes
        // this much of the module's stack as well, so that it measures the depth of the calls.
        char here[kWebFrameWeight];
        return reinterpret_cast<uintptr_t>(here) < reinterpret_cast<uintptr_t>(stackLimit);
#else
        char here = 0;
        return reinterpret_cast<uintptr_t>(&here) < reinterpret_cast<uintptr_t>(stackLimit);
#endif
    }
    // The low-water mark from the lowest address of the thread's stack.
    void setStackBottom(const void* lowest) {
        stackLimit = static_cast<const char*>(lowest) + kStackMargin;
    }
};

}  // namespace korventa::engine
