#include "term/Atoms.h"

namespace korventa::term {

// In CP866 the two high ranges are Cyrillic letters, and the gap 0xB0..0xDF between them holds
// box-drawing characters; '@' (0x40) passes too.
static bool letterByte(unsigned char c) {
    return (c >= 0x40 && c <= 0x5A) || c == 0x5F || (c >= 0x61 && c <= 0x7A) ||
           (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF);
}

bool Atom::startsWithLetter() const { return !name.empty() && letterByte(name[0]); }

namespace {

// What one entry of the index takes from the heap: its node (link, key, value, the hash kept
// with it) as the allocator rounds it.
constexpr size_t kIndexNodeBytes = 48;
// The table tells the store of its growth in steps of this many bytes.
constexpr size_t kChargeStep = size_t(64) << 10;

// The heap block of a name its record cannot hold inside itself, with the allocator's header.
size_t nameHeapBytes(const std::string& name) {
    if (name.capacity() <= std::string().capacity()) return 0;
    return ((name.capacity() + 1 + 8 + 15) & ~size_t(15));
}

}  // namespace

size_t AtomTable::bytes() const {
    return records_.size() * sizeof(Atom) + nameBytes_ + index_.size() * kIndexNodeBytes +
           index_.bucket_count() * sizeof(void*);
}

void AtomTable::charge(bool now) {
    const size_t b = bytes();
    if (!now && b < charged_ + kChargeStep) return;
    charged_ = b;
    store_.setAtomBytes(b);
}

Atom* AtomTable::find(std::string_view text) const {
    if (text.size() > kMaxAtomLength) text = text.substr(0, kMaxAtomLength);
    auto it = index_.find(text);
    return it == index_.end() ? nullptr : it->second;
}

Atom* AtomTable::intern(std::string_view text) {
    if (text.size() > kMaxAtomLength) text = text.substr(0, kMaxAtomLength);
    auto it = index_.find(text);
    if (it != index_.end()) return it->second;

    bool saved = store_.permanent();
    store_.setPermanent(true);
    store_.allocBlock(text.size() + 5);
    store_.setPermanent(saved);

    Atom& a = records_.emplace_back();
    a.next = nullptr;
    a.name.assign(text);
    a.builtinSlot = 0;
    a.operatorSlot = 0;
    a.firstClause = a.lastClause = 0;
    a.clauseCount = a.indexSlot = 0;
    if (!head_) head_ = &a;
    if (tail_) tail_->next = &a;
    tail_ = &a;
    index_.emplace(std::string_view(a.name), &a);
    nameBytes_ += nameHeapBytes(a.name);
    charge(false);
    return &a;
}

void AtomTable::truncate(Atom* savedTail) {
    Atom* drop = savedTail ? savedTail->next : head_;
    // A dropped name interned again gets a new record, so its old address no longer compares
    // equal.
    for (Atom* a = drop; a; a = a->next) index_.erase(std::string_view(a->name));
    if (savedTail) {
        savedTail->next = nullptr;
    } else {
        head_ = nullptr;
    }
    tail_ = savedTail;
    // The records stay allocated until the run ends: a node of the rejected line may still
    // point at one, and the run's storage is given back in one piece anyway.
}

void AtomTable::reset() {
    // Made anew, so that the index's buckets of a run with many atoms do not outlive it.
    std::unordered_map<std::string_view, Atom*>().swap(index_);
    records_.clear();
    records_.shrink_to_fit();
    head_ = tail_ = nullptr;
    nameBytes_ = 0;
    charge(true);
}

}  // namespace korventa::term
