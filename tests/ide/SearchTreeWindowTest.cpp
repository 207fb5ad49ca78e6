// The search tree's window in the whole environment: F7 at the prompt shows the last query's
// tree, Enter folds the chosen branch and unfolds it, Esc goes back to the prompt; at a tracer's
// pause the tree so far, and the pause goes on; Окно shows the last run's tree afterwards.
#include <gtest/gtest.h>

#include <string>

#include "EnvironmentFixture.h"

namespace korventa::ide {
namespace {

using test::writeBytes;

using SearchTreeWindowTest = test::EnvironmentTest;

// The first screen at a key wait past `after` that held the text, -1 for none.
int showingAfter(const std::vector<std::string>& seen, const std::string& utf8, int after = -1) {
    for (size_t i = static_cast<size_t>(after + 1); i < seen.size(); ++i)
        if (seen[i].find(utf8) != std::string::npos) return static_cast<int>(i);
    return -1;
}

TEST_F(SearchTreeWindowTest, FoldsAtThePromptAndShowsTheTreeSoFarAtAPause) {
    writeBytes("T.PRO", "p :- a(_X), !, b(_X).\r\np.\r\na(1).\r\na(2).\r\nb(_Y) :- _Y > 1.\r\n");
    start("t.pro", "<F9>p.<Enter><F7><Down><Enter><Enter><Esc>ТРАС, a(_Z).<Enter><F7><Esc><Enter><F10>"
                   "<Esc>к<Enter><Esc><F10>");
    const int tree = showingAfter(seen, "│ └─клауза 2: отсечено ! [3]");
    ASSERT_GE(tree, 0);
    const int folded = showingAfter(seen, "├+[1] p: неудача");
    ASSERT_GT(folded, tree);
    EXPECT_EQ(seen[static_cast<size_t>(folded)].find("[2] a(_X)"), std::string::npos);
    const int unfolded = showingAfter(seen, "├─[1] p: неудача", folded);
    ASSERT_GT(unfolded, folded);
    EXPECT_NE(seen[static_cast<size_t>(unfolded)].find("[2] a(_X): успех"), std::string::npos);
    // At the pause: the query running, its goal so far.
    const int paused = showingAfter(seen, "Дерево поиска: запрос идёт");
    ASSERT_GT(paused, unfolded);
    EXPECT_NE(seen[static_cast<size_t>(paused)].find("[2] a(_Z)"), std::string::npos);
    EXPECT_TRUE(shown("ВЫХ : a(1)"));  // the pause went on after the window
    // After the run, from the menu bar.
    const int menu = showingAfter(seen, "Дерево поиска   F7");
    ASSERT_GT(menu, paused);
    EXPECT_GT(showingAfter(seen, "?- ТРАС, a(_Z).", menu), menu);
}

}  // namespace
}  // namespace korventa::ide
