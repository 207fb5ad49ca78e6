#include <gtest/gtest.h>

#include "../support/TestInterpreter.h"

namespace korventa {
namespace {

using testing::TestInterpreter;
using namespace term;

// A run-time term for the query's text: the query is read and instantiated in a fresh frame,
// so its variables are run-time variables shared through that frame.
struct Terms {
    TestInterpreter t;
    Frame* frame = nullptr;
    Node* goal = nullptr;
    explicit Terms(const char* query) {
        Node* q = t.read(query);
        EXPECT_NE(q, nullptr) << query;
        frame = t.in->frameInit(frame, nullptr);
        t.in->goalFrame = frame;
        goal = t.in->instantiate(frame, q);
    }
    Node* arg(int n) { return t.in->nthArg(goal, n); }
};

TEST(Unify, FailureUndoesItsBindings) {
    Terms s("?- x(f(_X, _X), f(a, b)).");
    EXPECT_FALSE(s.t.in->unify(s.arg(1), s.arg(2)));
    EXPECT_EQ(deref(s.frame->slots[0])->kind, NK_VAR);
    EXPECT_EQ(s.t.in->trailTop, s.t.in->trail.base());
}

TEST(Unify, VariablesBoundToEachOtherAreReleasedByUndo) {
    Terms s("?- x(f(_A, _A), f(_X, _Y)).");
    Interpreter::TrailMark savedTrail = s.t.in->trailTop;
    uint32_t mark = s.t.in->store.storeMark();
    ASSERT_TRUE(s.t.in->unify(s.arg(2), s.arg(1)));
    EXPECT_EQ(deref(s.frame->slots[1]), deref(s.frame->slots[2]));
    s.t.in->undoTo(savedTrail, mark);
    EXPECT_EQ(deref(s.frame->slots[1])->kind, NK_VAR);
    EXPECT_EQ(deref(s.frame->slots[2])->kind, NK_VAR);
    EXPECT_NE(deref(s.frame->slots[1]), deref(s.frame->slots[2]));
}

TEST(Unify, NumbersAndArity) {
    const std::pair<const char*, bool> cases[] = {
        {"?- x(1, 1.0).", false}, {"?- x(1.0, 1.0).", true}, {"?- x(f(a), f(a, b)).", false},
        {"?- x(a, a).", true},    {"?- x([1,2,3], [1,2,3]).", true}, {"?- x([1,2], [1,2,3]).", false},
    };
    for (const auto& [q, expected] : cases) {
        Terms s(q);
        EXPECT_EQ(s.t.in->unify(s.arg(1), s.arg(2)), expected) << q;
    }
}

TEST(Unify, NoBindModeComparesOnly) {
    Terms s("?- x(_X, a).");
    s.t.in->noBindMode = true;
    EXPECT_FALSE(s.t.in->unify(s.arg(1), s.arg(2)));
    EXPECT_TRUE(s.t.in->unify(s.arg(2), s.arg(2)));
    s.t.in->noBindMode = false;
    EXPECT_EQ(deref(s.frame->slots[0])->kind, NK_VAR);
}

// Long lists are matched element by element in a loop: a list far longer than the stack
// could hold as recursion still unifies.
TEST(Unify, LongListsDoNotRecurse) {
    TestInterpreter t;
    Interpreter& in = *t.in;
    auto list = [&](int n) {
        Node* l = in.emptyList;
        for (int i = 0; i < n; ++i) l = in.consCell(in.newInt(static_cast<int16_t>(i)), l);
        return l;
    };
    Node* a = list(200000);
    Node* b = list(200000);
    in.errorCode = 0;  // far beyond the registries: only the shape matters here
    // One stack page is far less than the recursion over 200000 cells would need.
    in.setStackLimitHere(Interpreter::kStackMargin + (size_t(64) << 10));
    EXPECT_TRUE(in.unify(a, b));
    EXPECT_NE(in.errorCode, 199);
}

TEST(Registries, ErrorAtThresholdAndReleaseToMark) {
    TestInterpreter t;
    Store& st = t.in->store;
    st.setPermanent(false);
    uint32_t mark = st.storeMark();
    while (st.tempCount() < kTempErrorAt - 1) st.newNode(NK_INT);
    EXPECT_EQ(st.pendingError, 0);
    st.newNode(NK_INT);
    EXPECT_EQ(st.pendingError, 311);
    st.pendingError = 0;
    st.releaseTo(mark);
    EXPECT_EQ(st.tempCount(), mark);
}

TEST(Registries, PromotedClauseSurvivesReleaseOfTheLine) {
    TestInterpreter t;
    Interpreter& in = *t.in;
    uint32_t lineMark = in.store.storeMark();
    Node* clause = t.read("p(hello, [1, 2]).");
    ASSERT_NE(clause, nullptr);
    uint32_t permBefore = in.store.permCount();
    in.store.promoteSince(lineMark);
    EXPECT_EQ(lineMark, permBefore);
    EXPECT_GT(in.store.permCount(), permBefore);
    // The next line's storage starts after the kept clause: nothing overwrites it.
    uint32_t next = in.store.storeMark();
    for (int i = 0; i < 1000; ++i) in.newInt(7);
    in.store.releaseTo(next);
    EXPECT_EQ(t.show(clause), "p(hello,[1,2])");
}

TEST(Registries, FreeListsServeOnlyWhileClausesAreRead) {
    TestInterpreter t;
    Store& st = t.in->store;
    Node* n = st.newNode(NK_ATOM);
    st.recycle(n);
    st.readingClauses = false;
    EXPECT_NE(st.newNode(NK_ATOM), n);
    st.readingClauses = true;
    EXPECT_EQ(st.newNode(NK_ATOM), n);
}

TEST(Writer, CyclicTermsEndInBoundedOutput) {
    for (const char* q : {"?- x(_X, f(_X)).", "?- x(_L, [a | _L])."}) {
        Terms s(q);
        ASSERT_TRUE(s.t.in->unify(s.arg(1), s.arg(2)));
        s.t.sink.text.clear();
        s.t.in->showTerm(s.arg(1));
        EXPECT_EQ(s.t.in->errorCode, 199) << q;
        EXPECT_LT(s.t.sink.text.size(), size_t(1) << 20) << q;
    }
}

// In the large model a deterministic recursion has no level limit, and neither the call level
// nor the inference count wraps: a run that has passed 2^31 levels and 2^32 inferences goes on
// until it is stopped (here after so many unifications, as if F10 had been pressed).
TEST(Solver, LargeModelCountersDoNotWrap) {
    for (const char* rule : {"loop :- loop.", "loop :- write(x), loop."}) {
        TestInterpreter t;
        Interpreter& in = *t.in;
        in.setMemoryModel(MemoryModel::Large);
        in.resetRun(RunMode{});
        in.store.setPermanent(false);
        in.store.readingClauses = true;
        uint32_t lineMark = in.store.storeMark();
        Node* clause = t.read(rule);
        ASSERT_NE(clause, nullptr) << rule;
        in.store.readingClauses = false;
        in.store.promoteSince(lineMark);
        in.addClause(clause, clause->link, true);
        in.store.readingClauses = true;
        Node* query = t.read("?- loop.");
        ASSERT_NE(query, nullptr);
        in.store.readingClauses = false;
        Frame* frame = in.frameInit(nullptr, nullptr);
        frame->level = (uint64_t(1) << 31) - 3;
        in.inferences = (uint64_t(1) << 32) - 2;
        in.setStopAfter(100);
        in.solve(frame, query);
        EXPECT_EQ(in.errorCode, 10000) << rule;
        EXPECT_GT(in.inferences, uint64_t(1) << 32) << rule;
    }
}

}  // namespace
}  // namespace korventa
