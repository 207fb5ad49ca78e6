// The store's registries as a run sees them: the counts at which the small model raises error
// 311 and stops recording, the arena positions a release to a mark gives back (blocks made one
// by one, runs counted at once, blocks made unrecorded in between), the promotion of a line's
// blocks to the permanent registry, and the byte budget's low-water line (error 111).
#include <gtest/gtest.h>

#include "term/Store.h"

namespace korventa {
namespace {

using namespace term;

constexpr size_t kNodeBytes = Arena::blockSize(sizeof(Node));

struct Limits {
    bool permanent;
    uint32_t errorAt;
    uint32_t recordLimit;
};
constexpr Limits kSmall[] = {{true, kPermErrorAt, kPermRecordLimit}, {false, kTempErrorAt, kTempRecordLimit}};

TEST(Store, SmallRegistriesRaise311AtTheThresholdAndStopRecordingAtTheLimit) {
    for (const Limits& l : kSmall) {
        Store st;
        st.setPermanent(l.permanent);
        for (uint32_t i = 1; i < l.errorAt; ++i) st.newNode(NK_INT);
        EXPECT_EQ(st.pendingError, 0) << l.permanent;
        EXPECT_EQ(st.storeMark(), l.errorAt - 1);
        st.newNode(NK_INT);
        EXPECT_EQ(st.pendingError, kErrRegistryFull) << l.permanent;
        EXPECT_EQ(st.headroom(), 0u);
        // Recorded up to the limit; blocks past it are handed out but not counted.
        st.pendingError = 0;
        for (uint32_t i = l.errorAt; i < l.recordLimit + 20; ++i) st.newNode(NK_INT);
        EXPECT_EQ(st.storeMark(), l.recordLimit);
        EXPECT_EQ(st.pendingError, kErrRegistryFull);
        EXPECT_EQ(st.arenaTop(), (l.recordLimit + 20) * kNodeBytes);
        // Released to a mark inside, the arena goes back to the block recorded there.
        st.releaseTo(100);
        EXPECT_EQ(st.storeMark(), 100u);
        EXPECT_EQ(st.arenaTop(), 100 * kNodeBytes);
    }
}

TEST(Store, RunsAreCountedAsTheirBlocksAndClampedAtTheLimit) {
    for (const Limits& l : kSmall) {
        Store st;
        st.setPermanent(l.permanent);
        // A run that ends just below the threshold raises nothing; one more block does.
        st.recordRun(l.errorAt - 1, st.arenaTop());
        EXPECT_EQ(st.pendingError, 0);
        EXPECT_EQ(st.storeMark(), l.errorAt - 1);
        st.recordRun(0, st.arenaTop());
        EXPECT_EQ(st.pendingError, 0);
        st.recordRun(1, st.arenaTop());
        EXPECT_EQ(st.pendingError, kErrRegistryFull);
        // Past the threshold even an empty run reports the full registry again.
        st.pendingError = 0;
        st.recordRun(0, st.arenaTop());
        EXPECT_EQ(st.pendingError, kErrRegistryFull);
        // A run larger than the room left is recorded as far as the limit.
        st.recordRun(1000, st.arenaTop());
        EXPECT_EQ(st.storeMark(), l.recordLimit);
        st.recordRun(5, st.arenaTop());
        EXPECT_EQ(st.storeMark(), l.recordLimit);
    }
}

TEST(Store, ReleasesGiveBackTheArenaAsTheRecordsLeftIt) {
    for (bool permanent : {true, false}) {
        Store st;
        st.setPermanent(permanent);
        st.newNode(NK_INT);  // a permanent mark of 0 would give back everything
        const uint32_t m0 = st.storeMark();
        const size_t top0 = st.arenaTop();
        st.newNode(NK_INT);
        st.allocBlock(100);
        const uint32_t m1 = st.storeMark();
        // Nodes made unrecorded and then counted as a run of five from where they began.
        const size_t start = st.arenaTop();
        st.takeNode(NK_VAR);
        st.takeNode(NK_REF);
        st.recordRunWithin(5, start);
        EXPECT_EQ(st.storeMark(), m1 + 5);
        // An unrecorded node before the next block: the block's record is where the block is.
        const uint32_t m2 = st.storeMark();
        st.takeNode(NK_INT);
        const size_t blockAt = st.arenaTop();
        st.newNode(NK_INT);
        // An empty run records nothing: the next block keeps its own position.
        st.recordRun(0, st.arenaTop());
        const uint32_t m3 = st.storeMark();
        st.takeNode(NK_INT);
        const size_t lastAt = st.arenaTop();
        st.newNode(NK_ATOM);
        const size_t end = st.arenaTop();

        st.releaseTo(st.storeMark() + 3);  // a mark at or past the count does nothing
        EXPECT_EQ(st.arenaTop(), end);
        st.releaseTo(m3);
        EXPECT_EQ(st.arenaTop(), lastAt);
        st.releaseTo(m2);
        EXPECT_EQ(st.arenaTop(), blockAt);
        EXPECT_EQ(st.storeMark(), m2);
        st.releaseTo(m1);
        EXPECT_EQ(st.arenaTop(), start);
        st.releaseTo(m0);
        EXPECT_EQ(st.arenaTop(), top0);
        EXPECT_EQ(st.storeMark(), m0);
    }
}

TEST(Store, UnrecordForgetsTheNewestRecordsAndLeavesTheirMemory) {
    Store st;
    st.setPermanent(false);
    for (int i = 0; i < 6; ++i) st.newNode(NK_INT);
    st.unrecord(4);
    EXPECT_EQ(st.storeMark(), 2u);
    EXPECT_EQ(st.arenaTop(), 6 * kNodeBytes);
    st.unrecord(10);
    EXPECT_EQ(st.storeMark(), 0u);
    // The next block is recorded where it lies, after the forgotten ones.
    st.newNode(NK_INT);
    st.newNode(NK_INT);
    st.releaseTo(1);
    EXPECT_EQ(st.arenaTop(), 7 * kNodeBytes);
}

TEST(Store, PromotedBlocksMoveToThePermanentRegistryAndSurviveTemporaryReleases) {
    Store st;
    st.newNode(NK_ATOM);  // the permanent registry's own first block
    st.setPermanent(false);
    st.newNode(NK_INT);  // a query's block, made before the line
    const uint32_t queryMark = 0;
    uint32_t line = st.storeMark();
    for (int i = 0; i < 4; ++i) st.newNode(NK_STRUCT);
    const size_t kept = st.arenaTop();
    st.promoteSince(line);
    EXPECT_EQ(line, 1u);  // the permanent count before the move
    EXPECT_EQ(st.permCount(), 5u);
    EXPECT_EQ(st.tempCount(), 1u);
    // The promoted clause's memory stays when the query gives its storage back.
    st.newNode(NK_INT);
    st.releaseTo(queryMark);
    EXPECT_EQ(st.tempCount(), 0u);
    EXPECT_EQ(st.arenaTop(), kept);
    // Removing the clause's records leaves the temporary arena alone; a release of the
    // permanent registry to 0 gives back both arenas.
    st.setPermanent(true);
    const size_t permTop = st.arenaTop();
    st.releaseTo(line);
    EXPECT_EQ(st.permCount(), 1u);
    EXPECT_EQ(st.arenaTop(), permTop);
    st.setPermanent(false);
    EXPECT_EQ(st.arenaTop(), kept);
    st.setPermanent(true);
    st.releaseTo(0);
    EXPECT_EQ(st.arenaTop(), 0u);
    st.setPermanent(false);
    EXPECT_EQ(st.arenaTop(), 0u);
}

TEST(Store, PromotionPastThePermanentThresholdRaises311) {
    Store st;
    for (uint32_t i = 1; i < kPermErrorAt - 2; ++i) st.newNode(NK_INT);
    st.setPermanent(false);
    uint32_t line = st.storeMark();
    for (int i = 0; i < 30; ++i) st.newNode(NK_INT);
    EXPECT_EQ(st.pendingError, 0);
    st.promoteSince(line);
    EXPECT_EQ(st.pendingError, kErrRegistryFull);
    EXPECT_EQ(st.permCount(), kPermRecordLimit);
}

TEST(Store, LowHeapStrikesAtTheSameNode) {
    // What the permanent arena holds counts against the same budget as the temporary one:
    // its blocks made before the switch to the temporary registry, or frames taken after it.
    struct Case {
        int before, after;
    };
    for (Case c : {Case{1000, 0}, Case{0, 1000}, Case{400, 600}}) {
        Store st;
        st.setHeapBudget(size_t(3) << 20);
        for (int i = 0; i < c.before; ++i) st.newNode(NK_ATOM);
        st.setPermanent(false);
        if (c.after) st.takeUnrecorded(kNodeBytes * c.after);
        const size_t room = (size_t(2) << 20) - kNodeBytes * 1000;
        size_t made = 0;
        while (!st.pendingError && made < 1000000) {
            st.newNode(NK_INT);
            st.unrecord(1);  // the registry stays empty: only the bytes fill up
            ++made;
        }
        EXPECT_EQ(st.pendingError, kErrHeapSpent) << c.before;
        EXPECT_EQ(made, room / kNodeBytes + 1) << c.before;
        EXPECT_EQ(st.freeBytes(), 0);
    }
}

TEST(Store, LargeRegistriesGrowWithinTheBudgetTheirRecordsShare) {
    for (bool permanent : {true, false}) {
        Store st;
        st.setModel(MemoryModel::Large);
        st.setHeapBudget(size_t(4) << 20);
        st.setPermanent(permanent);
        uint32_t made = 0;
        while (!st.pendingError && made < 1000000) {
            st.newNode(NK_INT);
            ++made;
        }
        // The registry grew three times, from 16,384 records to 131,072; its records and the
        // idle registry's 16,384 (4 bytes each), taken from the same budget as the arenas',
        // leave the nodes what the low-heap reserve leaves of the rest: error 111 strikes at
        // the first node past that.
        EXPECT_EQ(st.pendingError, kErrHeapSpent);
        const size_t records = (size_t(131072) + 16384) * 4;
        EXPECT_EQ(made, ((size_t(4) << 20) - kLowHeap - records) / kNodeBytes + 1) << permanent;
        EXPECT_EQ(st.storeMark(), made);
    }
}

}  // namespace
}  // namespace korventa
