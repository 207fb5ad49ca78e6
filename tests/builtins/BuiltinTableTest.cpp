// The built-in table: the names reach their numbers in both languages and the name table's
// slots stay where programs and the help find them; the operators' entries are the operator
// table's places; and every number, called with fewer arguments than it takes (as a goal made
// by =.. may be), either runs its handler or reports the wrong number of arguments, never
// reading an argument the goal does not have.
#include <gtest/gtest.h>

#include <string>

#include "../support/TestInterpreter.h"

namespace korventa {
namespace {

using testing::TestInterpreter;
using namespace term;

TEST(BuiltinTable, NamesReachTheirNumbersAndSlots) {
    TestInterpreter t;
    Interpreter& in = *t.in;
    struct Case {
        const char* name;
        int number;
        int slot;
        int arity;
    };
    const Case cases[] = {
        {"!", kBiCut, 1, 0},           {"cut", kBiCut, 74, 0},
        {"ВЫВОД", kBiWrite, 16, 1},     {"write", kBiWrite, 89, 1},
        {"НЕttt", kBiNegation, 19, 1},  {"ЛИНИЯ", kBiLine, 42, 5},
        {"arc", kBiArc, 119, 9},        {"КЛОЗ", kBiClause, 65, 2},
        {"clause", kBiClause, 138, 2},  {"exp", kBiExp, 66, 1},
        {"round", kBiRound, 73, 1},     {"gettime", kBiGetTime, 137, 1},
    };
    for (const Case& c : cases) {
        Atom* a = in.intern(cp(c.name));
        EXPECT_EQ(in.lookupBuiltin(a), c.number) << c.name;
        EXPECT_EQ(in.builtins[c.slot].nameAtom, a) << c.name;
        EXPECT_EQ(in.builtins[c.slot].arity, c.arity) << c.name;
    }
    // The twin of the name without one, and the slots past the last twin, hold no name.
    EXPECT_EQ(in.builtins[0].nameAtom, nullptr);
    EXPECT_EQ(in.builtins[19 + 73].nameAtom, nullptr);
    for (int s = 139; s <= kBuiltinSlots; ++s) EXPECT_EQ(in.builtins[s].nameAtom, nullptr) << s;
    EXPECT_EQ(in.lookupBuiltin(in.intern("DUMMY")), 0);
    EXPECT_EQ(in.lookupBuiltin(in.intern("writeln")), 0);
}

TEST(BuiltinTable, OperatorEntriesAreTheOperatorTablesPlaces) {
    TestInterpreter t;
    Interpreter& in = *t.in;
    for (int p = 1; p <= kBuiltinOps; ++p) {
        const Interpreter::BuiltinEntry& e = Interpreter::builtinTable[kBiOperatorBase + p];
        std::string name = in.opTable[p].atom->name;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        EXPECT_EQ(name, cp(e.name)) << p;
        EXPECT_EQ(e.arity, in.opTable[p].opType) << p;
    }
}

// A goal of `code` with `count` arguments (the atom a), dispatched as the solver does.
void dispatchGoal(TestInterpreter& t, int code, int count) {
    Interpreter& in = *t.in;
    Node* g = in.newBuiltin(in.intern("g"), static_cast<int16_t>(code));
    Node** tail = &g->args;
    for (int i = 0; i < count; ++i) {
        Node* a = in.newAtomNode(in.intern("a"));
        a->link = nullptr;
        *tail = a;
        tail = &a->link;
    }
    Frame* E = in.frameInit(nullptr, nullptr);
    ASSERT_EQ(in.errorCode, 0);
    Activation act{E, g, nullptr, nullptr, true};
    in.dispatchBuiltin(act);
}

TEST(BuiltinTable, GoalsShortOfArgumentsNeverReadOthers) {
    for (int code = 0; code < kBuiltinNumbers; ++code) {
        const Interpreter::BuiltinEntry& e = Interpreter::builtinTable[code];
        for (int count = 0; count < 2; ++count) {
            TestInterpreter t;
            t.in->fileAccess = false;
            // Whatever earlier goal's arguments are left behind must not be taken for these.
            Node* stale = t.in->newVar();
            t.in->goalArg1 = t.in->goalArg2 = stale;
            dispatchGoal(t, code, count);
            EXPECT_EQ(t.in->errorCode == kErrBuiltinArity, e.needs > count)
                << "number " << code << " with " << count << " arguments";
            EXPECT_NE(t.in->goalArg1, stale) << code;
            EXPECT_NE(t.in->goalArg2, stale) << code;
        }
    }
}

TEST(BuiltinTable, NumbersWithoutABuiltInAreNotImplemented) {
    for (int code : {0, 74, 100, int{kBiPlus}, int{kBiNeck}, int{kBuiltinNumbers}, 999, -1}) {
        TestInterpreter t;
        dispatchGoal(t, code, 2);
        EXPECT_EQ(t.in->errorCode, kErrNotImplemented) << code;
    }
}

}  // namespace
}  // namespace korventa
