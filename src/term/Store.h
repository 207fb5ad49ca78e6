// Interpreter storage: the permanent and the temporary block registries with their marks, the
// arenas that back them, and the per-kind free lists of recycled clause nodes.
//
// Every node and frame is one recorded block, exactly as the registries count them, so that
// error 311 strikes at the same point as it always has; but the memory behind the records is
// two bump arenas, so that releasing to a mark is one pointer assignment and allocation is a
// pointer increment.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "term/Node.h"

namespace korventa::term {

// Registry capacities: records a registry's fixed array held (20000 and 65520 bytes of
// 6-byte records), the count below which a block is still recorded, and the count at which
// error 311 is raised (15 records before the end, so that the report itself can still allocate).
constexpr uint32_t kPermRecordLimit = 3331;
constexpr uint32_t kPermErrorAt = 3316;
constexpr uint32_t kTempRecordLimit = 10918;
constexpr uint32_t kTempErrorAt = 10903;

// Largest number of clause variables in one clause or query.
constexpr int kMaxVars = 40;

// Address space reserved for each arena, far beyond what the registries let a run use. The
// heap of a run is a byte budget over both arenas: the free-heap rule (error 111) strikes when
// the two together come within kLowHeap of it.
constexpr size_t kDefaultHeapBudget = size_t(256) << 20;
#ifdef __EMSCRIPTEN__
// The browser's module has 4 GB of addresses in all: each arena reserves just beyond the
// default budget, so that the budget, not the reserve, still ends a run's heap.
constexpr size_t kArenaReserve = kDefaultHeapBudget + (size_t(16) << 20);
#else
constexpr size_t kArenaReserve = size_t(1) << 30;
#endif
constexpr size_t kLowHeap = size_t(1) << 20;

// A node's common fields set for a fresh node of `kind` at `p`.
inline Node* initNode(void* p, uint8_t kind) {
    Node* n = static_cast<Node*>(p);
    n->kind = kind;
    n->spare = 0;
    n->link = nullptr;
    return n;
}

class Arena {
public:
    Arena();
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Nodes and frames need no more than pointer alignment.
    static constexpr size_t blockSize(size_t bytes) { return (bytes + 7) & ~size_t(7); }
    void* take(size_t bytes) {
        size_t at = top_;
        top_ += blockSize(bytes);
        return base_ + at;
    }
    size_t top() const { return top_; }
    void resetTo(size_t pos) { top_ = pos; }
    char* base() const { return base_; }
    bool full() const { return top_ + kLowHeap > kArenaReserve; }
    bool owns(const void* p) const {
        auto c = static_cast<const char*>(p);
        return c >= base_ && c < base_ + kArenaReserve;
    }

private:
    char* base_;
    size_t top_ = 0;
};

struct Registry {
    uint32_t count = 0;
    uint32_t recordLimit;
    uint32_t errorAt;
    // Each recorded block: its arena position, with kInTemp set when it lies in the temporary
    // arena (positions stay below 2^30, the arena's reserve).
    // A run of blocks recorded at once (recordRun) holds its position in its first entry only:
    // the marks a registry is released to are always taken between runs, so the entries
    // inside a run are never read.
    std::vector<uint32_t> entry;
    static constexpr uint32_t kInTemp = uint32_t(1) << 31;
#ifdef KORVENTA_CHECK_REGISTRIES
    // Which entries begin a run or a single block: each release must be to one of them.
    std::vector<uint8_t> runStart;
#endif
};

class Store {
public:
    Store();

    // Registry in use: the permanent one while it is set on. The registry, arena and entry flag
    // in use are kept at hand, since every block made asks for them.
    bool permanent() const { return permanent_; }
    void setPermanent(bool on) {
        permanent_ = on;
        reg_ = on ? &perm_ : &temp_;
        arena_ = on ? &permArena_ : &tempArena_;
        entryFlag_ = on ? 0 : Registry::kInTemp;
    }
    bool readingClauses = false;
    bool storingClause = false;

    // Set when a registry reaches its error threshold or the heap runs low; the interpreter
    // copies it into its error code after each allocation it makes.
    int16_t pendingError = 0;

    Node* newNode(uint8_t kind) {
        if ((readingClauses || storingClause) && (freeList[kind] || owed[kind])) [[unlikely]]
            return initNode(takeRecycled(kind), kind);
        return initNode(allocBlock(sizeof(Node)), kind);
    }
    void* allocBlock(size_t bytes) {
        Arena& a = *arena_;
        Registry& r = *reg_;
        size_t pos = a.top();
        void* p = a.take(bytes);
        if (r.count < r.recordLimit) writeRun(r, 1, pos);
        if (r.count >= r.errorAt || heapLow()) [[unlikely]] noteLimits(r);
        return p;
    }

    uint32_t storeMark() const { return reg_->count; }
    // Records `blocks` blocks that all begin at arena position `pos`: the nodes of a match
    // made unrecorded from `pos` on, counted as the copies the match stands for, so that the
    // counts, and the point where error 311 strikes, stay those of the copies.
    void recordRun(uint32_t blocks, size_t at) {
        Registry& r = *reg_;
        uint32_t room = r.count < r.recordLimit ? r.recordLimit - r.count : 0;
        writeRun(r, blocks < room ? blocks : room, at);
        if (r.count >= r.errorAt) pendingError = 311;
    }
    // recordRun for a run that is known to stay below the registry's error threshold (the
    // solver's in-place matches check their room first).
    void recordRunWithin(uint32_t blocks, size_t at) {
        Registry& r = *reg_;
#ifdef KORVENTA_CHECK_REGISTRIES
        if (blocks && r.count + blocks >= r.errorAt) std::abort();
#endif
        writeRun(r, blocks, at);
    }
    // The arena in use and its top, for nodes made unrecorded and counted in one run.
    size_t arenaTop() const { return arena_->top(); }
    Arena& arena() { return *arena_; }
    Node* takeNode(uint8_t kind) { return initNode(arena().take(sizeof(Node)), kind); }
    // Memory that stands in for a block already counted: not recorded again, and kept until
    // the run ends, since no mark of the query covers it.
    void* takeUnrecorded(size_t bytes) { return permArena_.take(bytes); }
    // Forgets the records of the newest blocks: they stay where they are, counted with the
    // block recorded before them, as blocks past a full registry are.
    void unrecord(uint32_t blocks) {
        Registry& r = *reg_;
        uint32_t count = blocks < r.count ? r.count - blocks : 0;
#ifdef KORVENTA_CHECK_REGISTRIES
        checkMark(r, count);
#endif
        r.count = count;
    }
    // Blocks still to go before the registry in use raises error 311.
    uint32_t headroom() const {
        const Registry& r = *reg_;
        return r.count < r.errorAt ? r.errorAt - r.count : 0;
    }
    void releaseTo(uint32_t mark);
    void promoteSince(uint32_t& mark);
    // The budget never exceeds an arena's reserve, so a full arena is also a low heap.
    bool heapLow() const { return tempArena_.top() + permArena_.top() + kLowHeap > heapBudget_; }
    // The byte budget of a run's heap, kept within the arenas' reserve.
    void setHeapBudget(size_t bytes) {
        heapBudget_ = bytes < 2 * kLowHeap ? 2 * kLowHeap : bytes > kArenaReserve ? kArenaReserve : bytes;
    }
    size_t heapBudget() const { return heapBudget_; }
    // What the heap of the run still holds.
    long freeBytes() const {
        size_t taken = tempArena_.top() + permArena_.top() + kLowHeap;
        return taken < heapBudget_ ? static_cast<long>(heapBudget_ - taken) : 0;
    }

    // Pushes every node of a removed clause's term on the free list of its kind.
    void recycle(Node* n) {
        n->link = freeList[n->kind];
        freeList[n->kind] = n;
    }
    void clearFreeLists();
    // Start of a run: everything of the previous run is given back.
    void resetAll();

    uint32_t permCount() const { return perm_.count; }
    uint32_t tempCount() const { return temp_.count; }

    Node* freeList[kKindCount] = {};
    // Nodes of removed clauses that belong on the free lists but are still in use by the
    // running query: taking one hands out fresh memory, unrecorded, as the free list would.
    uint32_t owed[kKindCount] = {};
    Node* takeRecycled(uint8_t kind) {
        if (Node* n = freeList[kind]) {
            freeList[kind] = n->link;
            return n;
        }
        --owed[kind];
        return static_cast<Node*>(arena_->take(sizeof(Node)));
    }

private:
    // Records `n` blocks (room checked by the caller) that begin at arena position `at`.
    void writeRun(Registry& r, uint32_t n, size_t at) {
        if (!n) return;
        r.entry[r.count] = static_cast<uint32_t>(at) | entryFlag_;
#ifdef KORVENTA_CHECK_REGISTRIES
        r.runStart[r.count] = 1;
        for (uint32_t i = 1; i < n; ++i) r.runStart[r.count + i] = 0;
#endif
        r.count += n;
    }
    void noteLimits(const Registry& r);
#ifdef KORVENTA_CHECK_REGISTRIES
    static void checkMark(const Registry& r, uint32_t mark);
#endif

    Arena permArena_, tempArena_;
    Registry perm_, temp_;
    // Temporary blocks below this arena position belong to promoted clauses and are never
    // handed out again before the run ends.
    size_t tempFloor_ = 0;
    size_t heapBudget_ = kDefaultHeapBudget;
    bool permanent_ = true;
    Registry* reg_ = &perm_;
    Arena* arena_ = &permArena_;
    uint32_t entryFlag_ = 0;
};

}  // namespace korventa::term
