#include "term/Store.h"
#include "term/Trail.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace korventa::term {

#ifdef __EMSCRIPTEN__
// The browser's module memory has no reserving without committing: a mapping there is cleared
// at once, which commits all of it. A plain block is left as it is, so only the pages a run
// reaches are ever touched.
namespace {
void* mmap(void*, size_t size, int, int, int, off_t) {
    void* p = std::malloc(size);
    return p ? p : MAP_FAILED;
}
int munmap(void* p, size_t) {
    std::free(p);
    return 0;
}
}  // namespace
#endif

namespace {

void* reserveAddressSpace(size_t& bytes, size_t least) {
    // Reserved, not committed: only the pages a run reaches are ever touched. Under a limit
    // on the address space (ulimit -v) less is taken, and the budget of the run follows it:
    // half of what would still fit, so that the reserves after this one, the threads' stacks
    // and the allocator's own arenas find room whatever order they come in.
    bool limited = false;
    for (;;) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) {
            if (!limited || bytes / 2 < least) return p;
            munmap(p, bytes);
            bytes /= 2;
            limited = false;
            continue;
        }
        if (bytes / 2 < least) throw std::bad_alloc();
        bytes /= 2;
        limited = true;
    }
}

}  // namespace

Arena::Arena() {
    reserve_ = kArenaReserve;
    base_ = static_cast<char*>(reserveAddressSpace(reserve_, 4 * kLowHeap));
}

Arena::~Arena() { munmap(base_, reserve_); }

Trail::Trail(size_t entries) {
    size_t bytes = entries * sizeof(Node*);
    base_ = static_cast<Node**>(reserveAddressSpace(bytes, size_t(1) << 20));
    entries_ = bytes / sizeof(Node*);
}

Trail::~Trail() { munmap(base_, entries_ * sizeof(Node*)); }

bool parseMemoryModel(std::string_view text, MemoryModel& out) {
    if (text == "small") out = MemoryModel::Small;
    else if (text == "large") out = MemoryModel::Large;
    else return false;
    return true;
}

Store::Store() {
    reg_.entries = &permEntries_;
    idle_.entries = &tempEntries_;
#ifdef KORVENTA_CHECK_REGISTRIES
    reg_.runStarts = &permRunStarts_;
    idle_.runStarts = &tempRunStarts_;
#endif
    setModel(MemoryModel::Small);
    setHeapBudget(kDefaultHeapBudget);
}

void Store::makeRecords(Registry& r, std::vector<uint32_t>& entries, uint32_t records) {
    std::vector<uint32_t>(records + 1).swap(entries);
    r.entry = entries.data();
#ifdef KORVENTA_CHECK_REGISTRIES
    std::vector<uint8_t>(records + 1, 1).swap(*r.runStarts);
    r.runStart = r.runStarts->data();
#endif
}

void Store::setModel(MemoryModel model) {
    model_ = model;
    const bool large = model == MemoryModel::Large;
    for (Registry* r : {&permReg(), &tempReg()}) {
        const bool perm = r == &permReg();
        uint32_t records = large ? kLargeRegistryStart : perm ? kPermRecordLimit : kTempRecordLimit;
        makeRecords(*r, *r->entries, records);
        r->count = 0;
        r->recordLimit = records;
        r->errorAt = large ? records - kLargeRegistryMargin : perm ? kPermErrorAt : kTempErrorAt;
        r->fullError = large ? 0 : 311;
    }
    // The records are new: whatever they recorded is given back, as at the start of a run.
    arena_.resetTo(0);
    idleArena_.resetTo(0);
    tempFloor_ = 0;
    clearFreeLists();
    applyBudget();
}

void Store::limitToTrail(size_t entries) {
    size_t nodes = entries > 1024 ? entries - 1024 : 0;
    trailBytes_ = nodes * Arena::blockSize(sizeof(Node));
    setHeapBudget(budget_);
}

void Store::setHeapBudget(size_t bytes) {
    size_t most = std::min({arena_.reserve(), idleArena_.reserve(), trailBytes_});
    budget_ = bytes < 2 * kLowHeap ? 2 * kLowHeap : bytes > most ? most : bytes;
    applyBudget();
}

void Store::applyBudget() {
    // The small model's registries are the fixed arrays they always were, outside the heap.
    size_t beside = databaseBytes_ + atomBytes_ + (model_ == MemoryModel::Large ? registryBytes() : 0);
    heapBudget_ = budget_ > beside + 2 * kLowHeap ? budget_ - beside : 2 * kLowHeap;
    heapLimit_ = heapBudget_ - kLowHeap;
    placeLimit();
    if (heapLow()) pendingError = kErrHeapSpent;
}

void Store::grow(Registry& r) {
    size_t records = r.recordLimit;
    // The arenas' positions stay below 2^30, so no registry needs more records than that;
    // the doubled records must fit the budget beside what the arenas hold.
    size_t taken = arena_.top() + idleArena_.top() + kLowHeap;
    if (records >= (size_t(1) << 28) || taken + records * sizeof(uint32_t) > heapBudget_) {
        pendingError = kErrHeapSpent;
        return;
    }
    r.entries->resize(records * 2 + 1);
    r.entry = r.entries->data();
#ifdef KORVENTA_CHECK_REGISTRIES
    r.runStarts->resize(records * 2 + 1, 1);
    r.runStart = r.runStarts->data();
#endif
    r.recordLimit = static_cast<uint32_t>(records * 2);
    r.errorAt = r.recordLimit - kLargeRegistryMargin;
    applyBudget();
}

void Store::noteRegistryEnd(Registry& r) {
    if (model_ == MemoryModel::Large) grow(r);
    else pendingError = kErrRegistryFull;
}

void Store::noteLimits(Registry& r) {
    if (r.count >= r.errorAt) noteRegistryEnd(r);
    // Past the budget's low-water line the run stops with error 111; the block handed out
    // comes from the safety margin.
    if (heapLow()) pendingError = kErrHeapSpent;
}

void Store::recordNearEnd(size_t pos) {
    if (reg_.count < reg_.recordLimit) writeRun(1, pos);
    noteLimits(reg_);
}

void Store::recordRunNearEnd(uint32_t blocks, size_t at) {
    uint32_t room = reg_.count < reg_.recordLimit ? reg_.recordLimit - reg_.count : 0;
    uint32_t n = blocks < room ? blocks : room;
    if (n) writeRun(n, at);
    if (reg_.count >= reg_.errorAt) pendingError = reg_.fullError;
}

#ifdef KORVENTA_CHECK_REGISTRIES
void Store::checkMark(const Registry& r, uint32_t mark) {
    if (mark < r.count && !r.runStart[mark]) {
        std::fprintf(stderr, "korventa: released to mark %u inside a recorded run\n", mark);
        std::abort();
    }
}
#endif

void Store::releasePermanentTo(uint32_t mark) {
    // The registry and the arena in use are the permanent ones.
    reg_.count = mark;
    if (mark == 0) {
        arena_.resetTo(0);
        idleArena_.resetTo(0);
        tempFloor_ = 0;
        idle_.count = 0;
        placeLimit();
    } else if (!(reg_.entry[mark] & Registry::kInTemp)) {
        arena_.resetTo(reg_.entry[mark]);
    }
}

void Store::promoteSince(uint32_t& mark) {
    Registry& perm = permReg();
    Registry& temp = tempReg();
    uint32_t before = perm.count;
    for (uint32_t i = mark; i < temp.count; ++i) {
        if (perm.count < perm.recordLimit) {
            // Only the flag matters for a promoted block: the release of the permanent
            // registry leaves the temporary arena alone.
            perm.entry[perm.count] = Registry::kInTemp;
#ifdef KORVENTA_CHECK_REGISTRIES
            perm.runStart[perm.count] = 1;
#endif
            ++perm.count;
        }
        if (perm.count >= perm.errorAt) noteRegistryEnd(perm);
    }
    if (mark < temp.count) temp.count = mark;
    // Whatever lies in the temporary arena now, recorded or not, belongs to kept clauses.
    tempFloor_ = tempArena().top();
    mark = before;
}

void Store::clearFreeLists() {
    for (auto& f : freeList) f = nullptr;
    for (auto& o : owed) o = 0;
}

void Store::resetAll() {
    bool saved = permanent_;
    setPermanent(true);
    reg_.count = 1;  // force the full reset path below
    releaseTo(0);
    setPermanent(saved);
    clearFreeLists();
    pendingError = 0;
}

}  // namespace korventa::term
