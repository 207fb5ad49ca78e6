// The query screen of a run in the environment: text written before, during and after graphics
// mode stays in order, the tracer's lines and keys, the key that accepts an answer, looking
// back over the run's output, and the hint after a limit of the small memory model.
#include <gtest/gtest.h>

#include "EnvironmentFixture.h"

namespace korventa::ide {
namespace {

using test::writeBytes;

constexpr const char* kRunStatus = " ; - Альтернативные решения";

// The rows of a screen's text (UTF-8, trailing blanks dropped) from row 2 on.
std::vector<std::string> rows(const std::string& screenText) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < screenText.size()) {
        size_t end = screenText.find('\n', at);
        if (end == std::string::npos) end = screenText.size();
        std::string t = screenText.substr(at, end - at);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        out.push_back(t);
        at = end + 1;
    }
    if (!out.empty()) out.erase(out.begin());
    return out;
}

std::string joined(const std::vector<std::string>& rs) {
    std::string out;
    for (const auto& r : rs) out += r + "\n";
    return out;
}

class RunScreenTest : public test::EnvironmentTest {
protected:
    // The last query screen shown while a key was awaited.
    std::vector<std::string> lastRunScreen() const {
        for (size_t i = seen.size(); i-- > 0;)
            if (seen[i].rfind(kRunStatus, 0) == 0) return rows(seen[i]);
        return {};
    }
};

// The index of the first row at or after `from` that begins with `text`, -1 for none.
int rowStarting(const std::vector<std::string>& rs, const std::string& text, int from = 0) {
    for (size_t i = static_cast<size_t>(from); i < rs.size(); ++i)
        if (rs[i].rfind(text, 0) == 0) return static_cast<int>(i);
    return -1;
}

// Closing graphics mode leaves the text screen as it was: what follows is written below
// everything written before it, never over it.
TEST_F(RunScreenTest, TextAfterGraphicsGoesOnBelowWhatWasWritten) {
    writeBytes("G.PRO", "p(1).\r\n");
    start("g.pro", "<F9>p(_X).<Enter><Enter>ГРАФИКА, ТОЧКА(1,1,1).<Enter>ТЕКСТ.<Enter><Enter>"
                   "p(_Y).<Enter><Enter>");
    const auto rs = lastRunScreen();
    const int x = rowStarting(rs, "      _X = 1");
    const int graphics = rowStarting(rs, "?-ГРАФИКА, ТОЧКА(1,1,1).");
    const int text = rowStarting(rs, "?-ТЕКСТ.");
    const int y = rowStarting(rs, "?-p(_Y).");
    ASSERT_GE(x, 0) << joined(rs);
    EXPECT_GT(graphics, x) << joined(rs);
    EXPECT_GT(text, graphics) << joined(rs);
    EXPECT_GT(y, text) << joined(rs);
    EXPECT_EQ(rowStarting(rs, "      _Y = 1"), y + 2) << joined(rs);
    EXPECT_EQ(joined(rs).find("ОЧКА(1,1,1).", joined(rs).find("_Y = 1")),
              std::string::npos);

    // Within one query: the lines before, in and after graphics mode in their order, and the
    // call chain of an error in graphics mode below the query that raised it.
    seen.clear();
    resume("<F9>ВЫВОД(до), ПС, ГРАФИКА, ВЫВОД(привет), ПС, ТЕКСТ, ВЫВОД(после), ПС.<Enter>"
           " ГРАФИКА, ТОЧКА(a,1,1).<Enter>");
    const auto one = lastRunScreen();
    const int query = rowStarting(one, "?-ВЫВОД(до)");
    ASSERT_GE(query, 0) << joined(one);
    EXPECT_EQ(one[static_cast<size_t>(query + 1)], "до");
    const int hello = rowStarting(one, "привет", query);
    const int after = rowStarting(one, "после", query);
    EXPECT_GT(hello, query);
    EXPECT_GT(after, hello);
    EXPECT_EQ(rowStarting(one, " Да", after), after + 2) << joined(one);
    const int bad = rowStarting(one, "?-ГРАФИКА, ТОЧКА(a,1,1).");
    EXPECT_GT(bad, after) << joined(one);
    EXPECT_GT(rowStarting(one, "подцель     ТОЧКА(a,1,1)"), bad) << joined(one);
}

}  // namespace
}  // namespace korventa::ide
