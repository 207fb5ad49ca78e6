// The atom table: every name interned once, in order of creation, so that atoms and functors
// compare by address everywhere else. A hash index stands beside the creation-ordered list.
#pragma once
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "term/Node.h"
#include "term/Store.h"

namespace korventa::term {

// Longest atom name; longer texts are cut.
constexpr size_t kMaxAtomLength = 80;

class AtomTable {
public:
    explicit AtomTable(Store& store) : store_(store) {}

    // The atom whose name is the text (cut to 80 characters), created at the tail if new.
    // Atoms always take a permanent block, whatever the store's current registry.
    Atom* intern(std::string_view text);
    Atom* find(std::string_view text) const;

    Atom* head() const { return head_; }
    Atom* tail() const { return tail_; }
    // Forgets every atom created after `savedTail` (nil: all of them).
    void truncate(Atom* savedTail);
    void reset();
    size_t size() const { return index_.size(); }
    // The bytes the table takes beside the store's arenas: its records, their long names and
    // its index. They are counted against the run's budget (error 111), as the database's are.
    size_t bytes() const;

private:
    // Tells the store what the table takes, once it has grown by a step since the last time.
    void charge(bool now);


    Store& store_;
    std::deque<Atom> records_;  // stable addresses for the whole run
    std::unordered_map<std::string_view, Atom*> index_;
    Atom* head_ = nullptr;
    Atom* tail_ = nullptr;
    size_t nameBytes_ = 0;  // the heap blocks of names too long to be kept inside their record
    size_t charged_ = 0;    // what the store was last told
};

}  // namespace korventa::term
