// Interpreter storage: the permanent and the temporary block registries with their marks, the
// arenas that back them, and the per-kind free lists of recycled clause nodes.
//
// Every node and frame is one recorded block, exactly as the registries count them, so that
// error 311 strikes at the same point as it always has; but the memory behind the records is
// two bump arenas, so that releasing to a mark is one pointer assignment and allocation is a
// pointer increment. The registry and the arena in use are held in the store itself, and
// swapped with the idle ones when the flag changes: every block made reads and writes them
// without first fetching which of the two is meant.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "term/ErrorCodes.h"
#include "term/Node.h"

namespace korventa::term {

// Registry capacities: records a registry's fixed array held (20000 and 65520 bytes of
// 6-byte records), the count below which a block is still recorded, and the count at which
// error 311 is raised (15 records before the end, so that the report itself can still allocate).
constexpr uint32_t kPermRecordLimit = 3331;
constexpr uint32_t kPermErrorAt = 3316;
constexpr uint32_t kTempRecordLimit = 10918;
constexpr uint32_t kTempErrorAt = 10903;

// The memory model of a run. Small: the registries hold their fixed numbers of records, and
// error 311 strikes where it always has. Large: the registries grow with the program's needs,
// so that only the byte budget of the run (error 111) limits its storage.
enum class MemoryModel : uint8_t { Small, Large };
// "small" or "large", as the command line and KORVENTA_MEMORY_MODEL give it.
bool parseMemoryModel(std::string_view text, MemoryModel& out);
// Registry records a large-model registry starts with, and the records kept free below its
// end: reaching that margin grows the registry instead of raising error 311.
constexpr uint32_t kLargeRegistryStart = 16384;
constexpr uint32_t kLargeRegistryMargin = 64;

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
    n->flags = 0;
    n->link = nullptr;
    return n;
}

class Arena {
public:
    // Reserves up to kArenaReserve bytes of address space, less where the machine's limit on
    // it allows less (see reserve()).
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
    bool full() const { return top_ + kLowHeap > reserve_; }
    bool owns(const void* p) const {
        auto c = static_cast<const char*>(p);
        return c >= base_ && c < base_ + reserve_;
    }
    // The address space the arena could take: the byte budget of a run never exceeds it.
    size_t reserve() const { return reserve_; }
    // The two arenas trade places: the store keeps the one in use at a fixed place.
    void swap(Arena& other) {
        std::swap(base_, other.base_);
        std::swap(top_, other.top_);
        std::swap(reserve_, other.reserve_);
    }

private:
    char* base_;
    size_t top_ = 0;
    size_t reserve_ = 0;
};

struct Registry {
    uint32_t count = 0;
    // Reaching errorAt raises error 311 in the small model, and grows the registry in the
    // large one (Store::grow); blocks are recorded while the count is below recordLimit.
    uint32_t errorAt = 0;
    uint32_t recordLimit = 0;
    // What reaching errorAt in a run of blocks raises: error 311, or in the large model
    // nothing: the run is recorded as far as there is room, and the next block allocated
    // grows the registry (the solver's runs in place leave it to a copy near the end).
    int16_t fullError = kErrRegistryFull;
    // The arena position of each record that a mark can be released to: a single block, or
    // the first block of a run recorded at once (recordRun). The marks a registry is released
    // to are always taken between runs, so the entries inside a run are never read nor
    // written. A permanent record has kInTemp set when its block lies in the temporary arena
    // (a promoted one); positions stay below 2^30, the arena's reserve. The array has one
    // entry past recordLimit, so that a run writes its position without asking whether it
    // is empty: an empty run's entry is beyond the count, and the next record overwrites it.
    uint32_t* entry = nullptr;
    std::vector<uint32_t>* entries = nullptr;  // the array's storage, which stays with its registry
    static constexpr uint32_t kInTemp = uint32_t(1) << 31;
#ifdef KORVENTA_CHECK_REGISTRIES
    // Which entries begin a run or a single block: each release must be to one of them.
    uint8_t* runStart = nullptr;
    std::vector<uint8_t>* runStarts = nullptr;
#endif
};

class Store {
public:
    Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The memory model: set before a run starts (resetAll keeps it); everything stored is
    // given back. Only the registries'
    // limits and what happens when one is reached depend on it; every block is recorded and
    // released the same way in both.
    void setModel(MemoryModel model);
    MemoryModel model() const { return model_; }

    // Registry in use: the permanent one while it is set on. The registry and the arena in use
    // trade places with the idle ones, so that every block made finds them at hand.
    bool permanent() const { return permanent_; }
    void setPermanent(bool on) {
        if (on == permanent_) return;
        permanent_ = on;
        std::swap(reg_, idle_);
        arena_.swap(idleArena_);
        placeLimit();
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
        size_t pos = arena_.top();
        void* p = arena_.take(bytes);
        // Well below the threshold a block is recorded and only the heap can run low; the
        // last records before it, and those up to the limit, are counted out of line.
        if (reg_.count + 1 < reg_.errorAt) [[likely]] {
            writeRun(1, pos);
            if (heapLow()) [[unlikely]] pendingError = kErrHeapSpent;
        } else {
            recordNearEnd(pos);
        }
        return p;
    }

    uint32_t storeMark() const { return reg_.count; }
    // Records `blocks` blocks that all begin at arena position `pos`: the nodes of a match
    // made unrecorded from `pos` on, counted as the copies the match stands for, so that the
    // counts, and the point where error 311 strikes, stay those of the copies.
    void recordRun(uint32_t blocks, size_t at) {
        if (uint64_t(reg_.count) + blocks < reg_.errorAt) [[likely]] writeRun(blocks, at);
        else recordRunNearEnd(blocks, at);
    }
    // recordRun for a run that is known to stay below the registry's error threshold (the
    // solver's in-place matches check their room first).
    void recordRunWithin(uint32_t blocks, size_t at) {
#ifdef KORVENTA_CHECK_REGISTRIES
        if (blocks && uint64_t(reg_.count) + blocks >= reg_.errorAt) std::abort();
#endif
        writeRun(blocks, at);
    }
    // The arena in use and its top, for nodes made unrecorded and counted in one run.
    size_t arenaTop() const { return arena_.top(); }
    Arena& arena() { return arena_; }
    Node* takeNode(uint8_t kind) { return initNode(arena_.take(sizeof(Node)), kind); }
    // Memory that stands in for a block already counted: not recorded again, and kept until
    // the run ends, since no mark of the query covers it.
    void* takeUnrecorded(size_t bytes) {
        if (permanent_) return arena_.take(bytes);
        void* p = idleArena_.take(bytes);
        placeLimit();
        return p;
    }
    // Forgets the records of the newest blocks: they stay where they are, counted with the
    // block recorded before them, as blocks past a full registry are.
    void unrecord(uint32_t blocks) {
        uint32_t count = blocks < reg_.count ? reg_.count - blocks : 0;
#ifdef KORVENTA_CHECK_REGISTRIES
        checkMark(reg_, count);
#endif
        reg_.count = count;
    }
    // Blocks still to go before the registry in use raises error 311.
    uint32_t headroom() const { return reg_.count < reg_.errorAt ? reg_.errorAt - reg_.count : 0; }
    // Gives back what the registry in use recorded from `mark` on. The temporary registry's
    // release, the one backtracking makes, is a reset of its arena's top; the permanent one's
    // may give back both arenas.
    void releaseTo(uint32_t mark) {
#ifdef KORVENTA_CHECK_REGISTRIES
        checkMark(reg_, mark);
#endif
        if (mark >= reg_.count) return;
        if (permanent_) {
            releasePermanentTo(mark);
            return;
        }
        size_t pos = reg_.entry[mark];
        reg_.count = mark;
        arena_.resetTo(pos < tempFloor_ ? tempFloor_ : pos);
    }
    void promoteSince(uint32_t& mark);
    // The budget never exceeds an arena's reserve, so a full arena is also a low heap.
    bool heapLow() const {
#ifdef KORVENTA_CHECK_REGISTRIES
        if ((static_cast<int64_t>(arena_.top()) > arenaLimit_) !=
            (arena_.top() + idleArena_.top() + kLowHeap > heapBudget_))
            std::abort();
#endif
        return static_cast<int64_t>(arena_.top()) > arenaLimit_;
    }
    // The byte budget of a run's heap, kept within the arenas' reserve.
    void setHeapBudget(size_t bytes);
    // The budget as set: the arenas get what the records beside them leave of it.
    size_t heapBudget() const { return budget_; }
    // The bytes of the clause database's tables beside the arenas (its clause records and head
    // code): counted against the budget like the registries' own records. Error 111 when the
    // arenas are then past it.
    size_t databaseBytes() const { return databaseBytes_; }
    void setDatabaseBytes(size_t bytes) {
        databaseBytes_ = bytes;
        applyBudget();
    }
    // The same for the atom table's records and index.
    size_t atomBytes() const { return atomBytes_; }
    void setAtomBytes(size_t bytes) {
        atomBytes_ = bytes;
        applyBudget();
    }
    // What the heap of the run still holds.
    long freeBytes() const {
        size_t taken = arena_.top() + idleArena_.top() + kLowHeap;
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

    uint32_t permCount() const { return permReg().count; }
    // The trail's room: as many entries as the arenas can hold variables.
    size_t trailEntries() const {
        return (arena_.reserve() + idleArena_.reserve()) / Arena::blockSize(sizeof(Node)) + 1024;
    }
    // The trail got `entries`, perhaps fewer than trailEntries() asked for: the budget keeps
    // the arenas to as many nodes as it can hold.
    void limitToTrail(size_t entries);
    uint32_t tempCount() const { return tempReg().count; }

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
        return static_cast<Node*>(arena_.take(sizeof(Node)));
    }

private:
    Registry& permReg() { return permanent_ ? reg_ : idle_; }
    const Registry& permReg() const { return permanent_ ? reg_ : idle_; }
    Registry& tempReg() { return permanent_ ? idle_ : reg_; }
    const Registry& tempReg() const { return permanent_ ? idle_ : reg_; }
    Arena& tempArena() { return permanent_ ? idleArena_ : arena_; }

    // The registry reached its error threshold: error 311, or in the large model more room.
    [[gnu::cold]] void noteRegistryEnd(Registry& r);
    // A large-model registry's records doubled (error 111 when the budget cannot take them).
    void grow(Registry& r);
    // The arenas' share of the budget, less what the tables beside them hold.
    void applyBudget();
    // The line for the arena in use, after the budget or the idle arena's top has moved.
    void placeLimit() { arenaLimit_ = static_cast<int64_t>(heapLimit_) - static_cast<int64_t>(idleArena_.top()); }
    // The bytes of the records both registries hold: the spare entry past each end is not one.
    size_t registryBytes() const { return (size_t(reg_.recordLimit) + idle_.recordLimit) * 4; }
    // Records `n` blocks (room checked by the caller) that begin at arena position `at`.
    void writeRun(uint32_t n, size_t at) {
        reg_.entry[reg_.count] = static_cast<uint32_t>(at);
#ifdef KORVENTA_CHECK_REGISTRIES
        if (n) {
            reg_.runStart[reg_.count] = 1;
            for (uint32_t i = 1; i < n; ++i) reg_.runStart[reg_.count + i] = 0;
        }
#endif
        reg_.count += n;
    }
    // A block recorded, or not, at or near the registry's end, and what reaching it raises.
    [[gnu::cold]] void recordNearEnd(size_t pos);
    [[gnu::cold]] void recordRunNearEnd(uint32_t blocks, size_t at);
    [[gnu::cold]] void noteLimits(Registry& r);
    void releasePermanentTo(uint32_t mark);
    // The registries' arrays made anew for the model, each with its spare entry.
    void makeRecords(Registry& r, std::vector<uint32_t>& entries, uint32_t records);
#ifdef KORVENTA_CHECK_REGISTRIES
    static void checkMark(const Registry& r, uint32_t mark);
#endif

    // The arena and the registry in use, and the idle ones: swapped when the flag changes.
    Arena arena_, idleArena_;
    Registry reg_, idle_;
    // The storage of the two registries' arrays, each staying with its own registry.
    std::vector<uint32_t> permEntries_, tempEntries_;
#ifdef KORVENTA_CHECK_REGISTRIES
    std::vector<uint8_t> permRunStarts_, tempRunStarts_;
#endif
    // Temporary blocks below this arena position belong to promoted clauses and are never
    // handed out again before the run ends.
    size_t tempFloor_ = 0;
    // The arenas' share of the budget, and the line the arenas' tops together may not pass:
    // the share less the low-heap margin. The heap is low when the top of the arena in use
    // is past arenaLimit_, that line less the idle arena's top: one comparison at every block,
    // kept true wherever the budget or the idle arena's top moves.
    size_t heapBudget_ = kDefaultHeapBudget;
    size_t heapLimit_ = kDefaultHeapBudget - kLowHeap;
    int64_t arenaLimit_ = static_cast<int64_t>(kDefaultHeapBudget - kLowHeap);
    // The budget as set, and what the database's tables take of it.
    size_t budget_ = kDefaultHeapBudget;
    size_t databaseBytes_ = 0;
    size_t atomBytes_ = 0;
    size_t trailBytes_ = SIZE_MAX;  // the arenas' bytes the trail can take the nodes of
    MemoryModel model_ = MemoryModel::Small;
    bool permanent_ = true;
};

}  // namespace korventa::term
