// The search tree: what the ports build, its limit, and a run with it answering as without.
#include <gtest/gtest.h>

#include "output/SearchTree.h"
#include "../support/TestInterpreter.h"

namespace korventa {
namespace {

using output::SearchTree;

std::string utf(const std::string& s) { return platform::cp866ToUtf8(s); }

std::string joined(const SearchTree& t) {
    std::string out;
    for (const std::string& l : t.lines()) out += utf(l) + "\n";
    return out;
}

TEST(SearchTree, ExitsTheSolverLeavesOutCloseTheGoalsBelow) {
    // p :- q. q :- r. r.  The solver shows no exit for q (its body ran as a last call): the
    // exit of p closes it.
    SearchTree t;
    int p, q, r;
    t.beginQuery("p.", false);
    t.call(&p, 1, "p", false, 1, false);
    t.call(&q, 2, "q", false, 1, false);
    t.call(&r, 3, "r", false, 1, false);
    t.exit(3);
    t.exit(1);
    t.answer(platform::utf8ToCp866("Да"));
    t.endQuery(false, false, 0);
    EXPECT_EQ(joined(t),
              "?- p.\n"
              "├─[1] p: успех\n"
              "│ └─клауза 1: успех, ответ 1\n"
              "│   └─[2] q: успех\n"
              "│     └─клауза 1: успех, ответ 1\n"
              "│       └─[3] r: успех\n"
              "│         └─клауза 1: успех, ответ 1\n"
              "└─ответ 1: Да\n");
}

TEST(SearchTree, TheLimitCutsTheTreeWhereItWouldHaveGrown) {
    // A recursion deeper than the limit: the tree stops, says so under the last goal it kept,
    // and is drawn without running out of stack.
    SearchTree t;
    t.beginQuery("d.", false);
    std::vector<int> keys(output::kTreeNodeLimit);
    for (uint32_t i = 0; i < output::kTreeNodeLimit; ++i)
        t.call(&keys[i], static_cast<int>(i) + 1, "d", false, 1, false);
    EXPECT_FALSE(t.growing());
    t.call(&keys[0], 1, "d", false, 1, false);  // ignored past the limit
    t.endQuery(false, true, 109);
    EXPECT_LE(t.nodes().size(), output::kTreeNodeLimit + 1);
    const std::vector<std::string> lines = t.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(utf(lines[lines.size() - 2]).find("... дерево обрезано: больше 5000 узлов"), std::string::npos);
    EXPECT_EQ(utf(lines.back()), "└─прервано: ошибка 109");
}

// The program text run with or without a tree; the screen as it showed.
std::string runWith(const std::vector<std::string>& program, SearchTree* tree, bool literal = false) {
    testing::TestInterpreter t;
    t.buffer.lines.clear();
    for (const auto& l : program) t.buffer.lines.push_back(platform::utf8ToCp866(l));
    t.in->fromEditor = true;
    t.in->literalMode = literal;
    t.in->setMemoryModel(term::MemoryModel::Large);
    t.in->searchTree = tree;
    t.keys.keys = std::string(20, ';');
    t.in->runTopLevel(RunMode{});
    return platform::cp866ToUtf8(t.sink.text);
}

TEST(SearchTree, ARunPastTheLimitAnswersAsWithoutATree) {
    // Far past the limit the rest of the query runs without recording, to the same answer and
    // the same count of inferences.
    const std::vector<std::string> program = {
        "c(0).", "c(_N) :- _N > 0, _M is _N - 1, c(_M).", "?- c(3000)."};
    SearchTree tree;
    const std::string with = runWith(program, &tree);
    EXPECT_EQ(with, runWith(program, nullptr));
    EXPECT_NE(with.find(" Да"), std::string::npos);
    EXPECT_FALSE(tree.growing());
    EXPECT_NE(joined(tree).find("дерево обрезано"), std::string::npos);
}

TEST(SearchTree, GoalsShowTheNamesTheProgramGaveTheirVariables) {
    // Each clause's own names, the query's for the query's goals; a goal reached through call/1
    // and a consult's clauses as well. Literal copies give the same tree.
    const std::vector<std::string> program = {
        "app([], _L, _L).",
        "app([_H|_T], _L, [_H|_R]) :- app(_T, _L, _R).",
        "w(_Goal) :- call(_Goal).",
        "?- w(app(_Front, [c], [a, c])).",
    };
    for (bool literal : {false, true}) {
        SearchTree tree;
        runWith(program, &tree, literal);
        EXPECT_EQ(joined(tree),
                  "?- w(app(_Front,[c],[a,c])).\n"
                  "├─[1] w(app(_Front,[c],[a,c])): успех\n"
                  "│ └─клауза 1: успех, ответ 1\n"
                  "│   ├─[2] call(app(_Front,[c],[a,c])): успех\n"
                  "│   └─[3] app(_Front,[c],[a,c]): успех\n"
                  "│     ├─клауза 1: заголовок не подошёл\n"
                  "│     └─клауза 2: успех, ответ 1\n"
                  "│       └─[4] app(_T,[c],[c]): успех\n"
                  "│         ├─клауза 1: успех, ответ 1\n"
                  "│         └─клауза 2: неудача\n"
                  "│           └─[5] app(_T,[c],[]): неудача\n"
                  "│             └─клаузы 1-2: заголовок не подошёл\n"
                  "├─ответ 1: _Front = [a]\n"
                  "└─больше ответов нет\n")
            << (literal ? "literal" : "short cuts");
    }
}

}  // namespace
}  // namespace korventa
