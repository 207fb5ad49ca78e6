// The built-ins that walk a list: a list that runs round on itself ends the walk with the error
// of a cyclic term, however long its lead-in and its round; a long proper list is walked to its
// end; and a long walk looks at the keys on its way.
#include <gtest/gtest.h>

#include <vector>

#include "../support/TestInterpreter.h"

namespace korventa {
namespace {

using testing::TestInterpreter;
using namespace term;

// The list of the codes 'a', 'b', ... of `lead + round` cells; with round > 0 the last cell's
// tail is bound to the cell that starts the round.
Node* makeList(Interpreter& in, int lead, int round) {
    int n = lead + round;
    std::vector<Node*> cells(static_cast<size_t>(n));
    Node* end = round > 0 ? in.newVar() : in.emptyList;
    Node* tail = end;
    for (int i = n; i-- > 0;) {
        tail = in.consCell(in.newInt(static_cast<int16_t>('a' + i % 26)), tail);
        cells[static_cast<size_t>(i)] = tail;
    }
    if (round > 0) {
        end->kind = NK_REF;
        end->target = cells[static_cast<size_t>(lead)];
    }
    return tail;
}

TEST(ListWalk, CyclicListsEndWithTheCyclicTermError) {
    const std::pair<int, int> shapes[] = {{0, 1}, {0, 2}, {1, 1}, {5, 3}, {0, 1000}, {777, 1},
                                          {1000, 1025}};
    for (const auto& [lead, round] : shapes) {
        TestInterpreter t;
        Node* list = makeList(*t.in, lead, round);
        t.in->putCodes(list);
        EXPECT_EQ(t.in->errorCode, 199) << lead << "+" << round;
        // In turn: what was walked is written, and the walk ends soon after the round closes.
        // The first cell is held for 128 cells, then cells at powers of two.
        EXPECT_GE(t.sink.text.size(), static_cast<size_t>(lead + round)) << lead << "+" << round;
        EXPECT_LE(t.sink.text.size(), static_cast<size_t>(3 * (lead + round) + 256));

        TestInterpreter u;
        u.in->nameBuiltin(u.in->newVar(), makeList(*u.in, lead, round));
        EXPECT_EQ(u.in->errorCode, 199) << lead << "+" << round;
    }
}

TEST(ListWalk, ProperListsAreWalkedToTheirEnd) {
    for (int n : {1, 2, 3, 1023, 1024, 1025, 3000}) {
        TestInterpreter t;
        t.in->putCodes(makeList(*t.in, n, 0));
        EXPECT_EQ(t.in->errorCode, 0) << n;
        EXPECT_EQ(t.sink.text.size(), static_cast<size_t>(n));
    }
}

TEST(ListWalk, ALongWalkSeesTheStopKey) {
    // The test setting's count of unifications runs out in the walk's own looks at the keys.
    TestInterpreter t;
    Node* list = makeList(*t.in, 3000, 0);
    t.in->setStopAfter(2);
    t.in->putCodes(list);
    EXPECT_EQ(t.in->errorCode, kStopF10);
    EXPECT_LT(t.sink.text.size(), 3000u);

    TestInterpreter u;
    Node* l = makeList(*u.in, 3000, 0);
    u.in->setStopAfter(2);
    u.in->nameBuiltin(u.in->newVar(), l);
    EXPECT_EQ(u.in->errorCode, kStopF10);
}

}  // namespace
}  // namespace korventa
