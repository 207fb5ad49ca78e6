// The trail: the variables bound since the run began, oldest first, so that backtracking can
// unbind them newest first. It is an array rather than a chain through the variables, so that
// undoing a try reads memory in order instead of waiting on each variable for the next one.
#pragma once
#include <cstddef>

#include "term/Node.h"
#include "term/Store.h"

namespace korventa::term {

class Trail {
public:
    // Every entry is a distinct variable node that is bound now, and every node lies in one
    // of the two arenas: `entries` is as many as the arenas can hold (Store::trailEntries),
    // or fewer where the address space is limited (Store::limitToTrail).
    explicit Trail(size_t entries);
    ~Trail();
    Trail(const Trail&) = delete;
    Trail& operator=(const Trail&) = delete;
    Node** base() const { return base_; }
    size_t entries() const { return entries_; }

private:
    Node** base_;
    size_t entries_;
};

}  // namespace korventa::term
