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
    setModel(MemoryModel::Small);
    setHeapBudget(kDefaultHeapBudget);
}

void Store::setModel(MemoryModel model) {
    model_ = model;
    const bool large = model == MemoryModel::Large;
    for (Registry* r : {&perm_, &temp_}) {
        const bool perm = r == &perm_;
        uint32_t records = large ? kLargeRegistryStart : perm ? kPermRecordLimit : kTempRecordLimit;
        std::vector<uint32_t>(records).swap(r->entry);
#ifdef KORVENTA_CHECK_REGISTRIES
        std::vector<uint8_t>(records, 1).swap(r->runStart);
#endif
        r->count = 0;
        r->recordLimit = records;
        r->errorAt = large ? records - kLargeRegistryMargin : perm ? kPermErrorAt : kTempErrorAt;
        r->fullError = large ? 0 : 311;
    }
    // The records are new: whatever they recorded is given back, as at the start of a run.
    permArena_.resetTo(0);
    tempArena_.resetTo(0);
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
    size_t most = std::min({permArena_.reserve(), tempArena_.reserve(), trailBytes_});
    budget_ = bytes < 2 * kLowHeap ? 2 * kLowHeap : bytes > most ? most : bytes;
    applyBudget();
}

void Store::applyBudget() {
    // The small model's registries are the fixed arrays they always were, outside the heap.
    size_t beside = databaseBytes_ + (model_ == MemoryModel::Large ? registryBytes() : 0);
    heapBudget_ = budget_ > beside + 2 * kLowHeap ? budget_ - beside : 2 * kLowHeap;
    if (heapLow()) pendingError = kErrHeapSpent;
}

void Store::grow(Registry& r) {
    size_t records = r.entry.size();
    // The arenas' positions stay below 2^30, so no registry needs more records than that;
    // the doubled records must fit the budget beside what the arenas hold.
    size_t taken = tempArena_.top() + permArena_.top() + kLowHeap;
    if (records >= (size_t(1) << 28) || taken + records * sizeof(uint32_t) > heapBudget_) {
        pendingError = kErrHeapSpent;
        return;
    }
    r.entry.resize(records * 2);
#ifdef KORVENTA_CHECK_REGISTRIES
    r.runStart.resize(records * 2, 1);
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

#ifdef KORVENTA_CHECK_REGISTRIES
void Store::checkMark(const Registry& r, uint32_t mark) {
    if (mark < r.count && !r.runStart[mark]) {
        std::fprintf(stderr, "korventa: released to mark %u inside a recorded run\n", mark);
        std::abort();
    }
}
#endif

void Store::releaseTo(uint32_t mark) {
#ifdef KORVENTA_CHECK_REGISTRIES
    checkMark(*reg_, mark);
#endif
    if (permanent_) {
        if (mark >= perm_.count) return;
        perm_.count = mark;
        if (mark == 0) {
            permArena_.resetTo(0);
            tempArena_.resetTo(0);
            tempFloor_ = 0;
            temp_.count = 0;
        } else if (!(perm_.entry[mark] & Registry::kInTemp)) {
            permArena_.resetTo(perm_.entry[mark]);
        }
        return;
    }
    if (mark >= temp_.count) return;
    size_t pos = temp_.entry[mark] & ~Registry::kInTemp;
    temp_.count = mark;
    tempArena_.resetTo(pos < tempFloor_ ? tempFloor_ : pos);
}

void Store::promoteSince(uint32_t& mark) {
    uint32_t before = perm_.count;
    for (uint32_t i = mark; i < temp_.count; ++i) {
        if (perm_.count < perm_.recordLimit) {
            // Only the flag matters for a promoted block: the release of the permanent
            // registry leaves the temporary arena alone.
            perm_.entry[perm_.count] = Registry::kInTemp;
#ifdef KORVENTA_CHECK_REGISTRIES
            perm_.runStart[perm_.count] = 1;
#endif
            ++perm_.count;
        }
        if (perm_.count >= perm_.errorAt) noteRegistryEnd(perm_);
    }
    if (mark < temp_.count) temp_.count = mark;
    // Whatever lies in the temporary arena now, recorded or not, belongs to kept clauses.
    tempFloor_ = tempArena_.top();
    mark = before;
}

void Store::clearFreeLists() {
    for (auto& f : freeList) f = nullptr;
    for (auto& o : owed) o = 0;
}

void Store::resetAll() {
    bool saved = permanent_;
    setPermanent(true);
    perm_.count = 1;  // force the full reset path below
    releaseTo(0);
    setPermanent(saved);
    clearFreeLists();
    pendingError = 0;
}

}  // namespace korventa::term
