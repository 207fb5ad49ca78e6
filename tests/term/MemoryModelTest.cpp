// The two memory models: the small model's registries raise error 311 at their thresholds; the
// large model's grow past them, within the byte budget (error 111 when it is spent), and marks
// still release what was made after them. The model's name on the query screen.
#include <gtest/gtest.h>

#include <string>

#include "../support/TestInterpreter.h"

namespace korventa {
namespace {

using testing::TestInterpreter;
using namespace term;

TEST(MemoryModel, NamesFromTheCommandLineAndTheEnvironment) {
    MemoryModel m = MemoryModel::Large;
    EXPECT_TRUE(parseMemoryModel("small", m));
    EXPECT_EQ(m, MemoryModel::Small);
    EXPECT_TRUE(parseMemoryModel("large", m));
    EXPECT_EQ(m, MemoryModel::Large);
    for (const char* bad : {"", "Large", "huge", "large "}) EXPECT_FALSE(parseMemoryModel(bad, m)) << bad;
}

TEST(MemoryModel, LargeRegistriesGrowAndReleaseToTheirMarks) {
    for (bool permanent : {false, true}) {
        TestInterpreter t;
        t.in->setMemoryModel(MemoryModel::Large);
        t.in->resetRun(RunMode{});
        Store& st = t.in->store;
        st.setPermanent(permanent);
        uint32_t mark = st.storeMark();
        size_t top = st.arenaTop();
        const uint32_t blocks = 5 * kTempRecordLimit;
        for (uint32_t i = 0; i < blocks; ++i) st.newNode(NK_INT);
        // A run of blocks far larger than the room left: recorded as far as there is room.
        st.recordRun(3 * kTempRecordLimit, st.arenaTop());
        EXPECT_EQ(st.pendingError, 0) << permanent;
        st.newNode(NK_INT);  // the next block grows the registry again
        EXPECT_EQ(st.pendingError, 0) << permanent;
        EXPECT_GT(st.storeMark(), blocks);
        uint32_t inner = st.storeMark();
        st.newNode(NK_INT);
        st.releaseTo(inner);
        EXPECT_EQ(st.storeMark(), inner);
        st.releaseTo(mark);
        EXPECT_EQ(st.storeMark(), mark);
        EXPECT_EQ(st.arenaTop(), top);
    }
}

TEST(MemoryModel, LargeRegistriesStopAtTheBudget) {
    TestInterpreter t;
    t.in->setMemoryModel(MemoryModel::Large);
    t.in->resetRun(RunMode{});
    Store& st = t.in->store;
    st.setHeapBudget(size_t(4) << 20);
    st.setPermanent(false);
    uint32_t made = 0;
    while (!st.pendingError && made < 1000000) {
        st.newNode(NK_INT);
        ++made;
    }
    EXPECT_EQ(st.pendingError, 111);
    // About the budget's worth of nodes, less the records that count them.
    EXPECT_GT(made, 50000u);
    EXPECT_LT(made, 110000u);
}

TEST(MemoryModel, TheQueryScreenSaysWhichModelRuns) {
    for (MemoryModel m : {MemoryModel::Small, MemoryModel::Large}) {
        TestInterpreter t;
        t.in->setMemoryModel(m);
        t.buffer.lines = {std::string()};
        t.in->runTopLevel(RunMode{});
        std::string row;
        for (int c = 1; c <= screen::kCols; ++c) row += static_cast<char>(screen::cellChar(t.screen.cell(1, c)));
        row = platform::cp866ToUtf8(row);
        if (m == MemoryModel::Large) {
            EXPECT_EQ(row.substr(row.size() - std::string("Большая память ").size()), "Большая память ");
            EXPECT_NE(row.find("F10 - Редактор"), std::string::npos) << row;
        } else {
            EXPECT_EQ(row.find("Большая"), std::string::npos) << row;
            EXPECT_NE(row.find("Ctrl-C - Выход из системы"), std::string::npos) << row;
        }
    }
}

}  // namespace
}  // namespace korventa
