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

Arena::Arena() {
    void* p = mmap(nullptr, kArenaReserve, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<char*>(p);
}

Arena::~Arena() { munmap(base_, kArenaReserve); }

Trail::Trail() {
    // Reserved, not committed: only the pages the deepest binding reaches are ever touched.
    void* p = mmap(nullptr, kTrailEntries * sizeof(Node*), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<Node**>(p);
}

Trail::~Trail() { munmap(base_, kTrailEntries * sizeof(Node*)); }

Store::Store() {
    perm_.recordLimit = kPermRecordLimit;
    perm_.errorAt = kPermErrorAt;
    perm_.entry.resize(kPermRecordLimit);
    temp_.recordLimit = kTempRecordLimit;
    temp_.errorAt = kTempErrorAt;
    temp_.entry.resize(kTempRecordLimit);
#ifdef KORVENTA_CHECK_REGISTRIES
    perm_.runStart.assign(kPermRecordLimit, 1);
    temp_.runStart.assign(kTempRecordLimit, 1);
#endif
}

void Store::noteLimits(const Registry& r) {
    if (r.count >= r.errorAt) pendingError = 311;
    // Past the budget's low-water line the run stops with error 111; the block handed out
    // comes from the safety margin.
    if (heapLow()) pendingError = 111;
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
        if (perm_.count >= perm_.errorAt) pendingError = 311;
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
