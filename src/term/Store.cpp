#include "term/Store.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace korventa::term {

Arena::Arena() {
    void* p = mmap(nullptr, kArenaReserve, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<char*>(p);
}

Arena::~Arena() { munmap(base_, kArenaReserve); }

Store::Store() {
    perm_.recordLimit = kPermRecordLimit;
    perm_.errorAt = kPermErrorAt;
    perm_.entry.resize(kPermRecordLimit + Registry::kSlack);
    temp_.recordLimit = kTempRecordLimit;
    temp_.errorAt = kTempErrorAt;
    temp_.entry.resize(kTempRecordLimit + Registry::kSlack);
}

void Store::noteLimits(const Registry& r) {
    if (r.count >= r.errorAt) pendingError = 311;
    // Past the budget's low-water line the run stops with error 111; the block handed out
    // comes from the safety margin.
    if (heapLow()) pendingError = 111;
}

void Store::releaseTo(uint32_t mark) {
    if (permanentStore) {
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
            perm_.entry[perm_.count] = temp_.entry[i] | Registry::kInTemp;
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
    bool saved = permanentStore;
    permanentStore = true;
    perm_.count = 1;  // force the full reset path below
    releaseTo(0);
    permanentStore = saved;
    clearFreeLists();
    pendingError = 0;
}

}  // namespace korventa::term
