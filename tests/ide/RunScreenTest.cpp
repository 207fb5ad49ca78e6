// The query screen of a run in the environment: text written before, during and after graphics
// mode stays in order, the tracer's lines and keys, the key that accepts an answer, looking
// back over the run's output, and the hint after a limit of the small memory model.
#include <gtest/gtest.h>

#include "EnvironmentFixture.h"

namespace korventa::ide {
namespace {

using test::cp;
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

// PgUp and PgDn at the prompt look back over the run's output and forth again; the status row
// stays in row 1 all the while, and any other key brings the screen as it is back and acts.
TEST_F(RunScreenTest, PgUpAtThePromptLooksBackOverTheOutput) {
    writeBytes("L.PRO", "l(0).\r\nl(_N) :- _N > 0, write(row(_N)), nl, _M is _N - 1, l(_M).\r\n");
    start("l.pro", "<F9>l(60).<Enter><PgUp><PgUp><PgDn><PgUp><PgUp><PgUp><PgUp>x<PgDn>");
    const int found = indexWith("row(1) ");
    ASSERT_GT(found, 0) << seen.back();
    const size_t first = static_cast<size_t>(found);
    ASSERT_GE(seen.size(), first + 10);
    auto at = [&](size_t i) { return rows(seen[first + i]); };
    for (size_t i = 0; i <= 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[first + i].rfind(kRunStatus, 0), 0u) << seen[first + i];
    }
    EXPECT_EQ(rowStarting(at(0), "row(20)"), 0);
    EXPECT_EQ(rowStarting(at(0), "row(1)"), 19);
    // A page is 23 rows: one row of the last page stays in sight. The rows kept start with
    // the query; looking back stops there, and PgDn goes forth from where it stopped.
    EXPECT_EQ(rowStarting(at(1), "row(43)"), 0) << joined(at(1));
    EXPECT_EQ(rowStarting(at(2), "?-l(60)."), 0) << joined(at(2));
    EXPECT_EQ(rowStarting(at(3), "row(38)"), 0) << joined(at(3));
    for (size_t i = 4; i <= 7; ++i) EXPECT_EQ(at(i), at(2)) << i;
    // x brings the screen as it is back, and is typed at the prompt.
    EXPECT_EQ(at(8).back(), "?-x");
    EXPECT_EQ(at(9), at(8));  // PgDn with nothing looked back changes nothing
}

// At a tracer's pause F10 ends the run, back in the editor, and Ctrl-T switches the tracer
// off for the rest of the query, as the status line and the key menu say; the status line
// stays in row 1 however far the trace lines scrolled.
TEST_F(RunScreenTest, TracerPauseKeysAndTheStatusRow) {
    writeBytes("D.PRO", "d(0).\r\nd(_N) :- _N > 0, _M is _N - 1, d(_M).\r\n");
    start("d.pro", "<Esc>Оd(20).<Enter>" + std::string(40, ' ') + "<F10>");
    EXPECT_EQ(env->nextCommand, 2);  // back in the editor, the run over
    EXPECT_FALSE(shown("логических выводов"));
    const std::string last = screenWith("(6)ВЫЗ");
    ASSERT_FALSE(last.empty());
    for (size_t i = static_cast<size_t>(indexWith("(1)ВЫЗ")); i < seen.size(); ++i) {
        if (seen[i].find("Редактируется") != std::string::npos) break;
        EXPECT_EQ(seen[i].rfind(" ; - Альтернат", 0), 0u) << seen[i];
        EXPECT_NE(seen[i].find("Н)ЕТРАС"), std::string::npos) << seen[i];
    }

    seen.clear();
    resume("<Esc>Оd(3), d(2).<Enter> <C-t><F10>");
    EXPECT_TRUE(shown("(1)ПОВТ: d(3)")) << seen.back();
    EXPECT_FALSE(shown("(2)ВЫЗ"));
    EXPECT_TRUE(shown(" Да"));
}

// The key that accepts an answer: a printable one, a blank too, begins the next query after
// its "?-"; Enter only accepts.
TEST_F(RunScreenTest, APrintableKeyThatAcceptsAnAnswerBeginsTheNextQuery) {
    writeBytes("F.PRO", cp("мать(мария, анна).\r\nбабушка(ольга, анна).\r\n"));
    start("f.pro", "<F9>мать(_М, анна).<Enter>бабушка(_Б, _В).<Enter><Enter>мать(_М, _Д).<Enter> ");
    const auto rs = lastRunScreen();
    const int next = rowStarting(rs, "?-бабушка(_Б, _В).");
    EXPECT_GT(next, rowStarting(rs, "      _М = мария")) << joined(rs);
    EXPECT_EQ(rs[static_cast<size_t>(next) + 2], "      _Б = ольга") << joined(rs);
    EXPECT_EQ(rowStarting(rs, "б?-"), -1) << joined(rs);
    EXPECT_EQ(rowStarting(rs, "?-мать(_М, _Д)."), next + 6) << joined(rs);
    EXPECT_EQ(rs[static_cast<size_t>(next) + 12], "?-") << joined(rs);  // the blank after it
    EXPECT_FALSE(shown("Ошибка"));
}

// Past the small model's 255 call levels the report says how the large model lifts them; in
// the large model the query runs and nothing is hinted.
TEST_F(RunScreenTest, TheReportOfALimitOfTheSmallModelHintsAtTheLargeOne) {
    writeBytes("R.PRO", "r(0).\r\nr(_N) :- _N > 0, _M is _N - 1, r(_M), true.\r\n");
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large);
        seen.clear();
        freshEnvironment();
        env->editor.options.largeMemory = large;
        env->editor.options.warnings = false;  // `true` is no built-in: the check would stop first
        start("r.pro", "<F9>r(300).<Enter><F10>");
        EXPECT_EQ(shown("Ошибка  108"), !large);
        EXPECT_EQ(shown("Подсказка: большая память (Опции, Большая память) снимает это ограничение."),
                  !large);
    }
}

// A display that stands where the text screen is, as the terminal's pictures do: it records
// whether the text screen or the picture is in sight.
class TerminalPicture final : public platform::GraphicsDisplay {
public:
    explicit TerminalPicture(bool& pictureShown) : shown_(pictureShown) {}
    platform::DisplayKind kind() const override { return platform::DisplayKind::Symbols; }
    void show() override { shown_ = true; }
    void present(const platform::PixelFrame&) override {}
    void hide() override { shown_ = false; }

private:
    bool& shown_;
};

// Tracing a graphics program: every pause of the tracer shows the text screen with its trace
// lines, the picture comes back for ТЕКСТ's key, and the text screen when graphics mode ends.
TEST_F(RunScreenTest, TheTracersPausesShowTheTextScreenOverThePicture) {
    bool picture = false, held = false;
    graphics::GraphicsOptions options;
    options.makeDisplay = [&picture] { return std::make_unique<TerminalPicture>(picture); };
    options.textScreenHeld = [&held](bool h) { held = h; };
    graphics::GraphicsDevice device(std::move(options));
    env->graphics = &device;
    struct Wait {
        std::string screen;
        bool picture, held;
    };
    std::vector<Wait> waits;
    keys.onWait = [&](size_t) { waits.push_back({test::screenText(scr), picture, held}); };
    writeBytes("G.PRO", cp("г :- ГРАФИКА, ТОЧКА(1, 1, 2), ТЕКСТ.\r\n"));
    start("g.pro", "<Esc>Ог.<Enter><Enter><Enter><Enter><Enter> <Enter><F10>");
    bool sawTextKey = false;
    for (const Wait& w : waits) {
        if (w.screen.find("(2)ВЫЗ : ТОЧКА(1,1,2)") != std::string::npos &&
            w.screen.find("(2)ВЫЗ : ТЕКСТ") == std::string::npos) {
            EXPECT_FALSE(w.picture) << w.screen;
            EXPECT_FALSE(w.held);
        }
        if (w.picture) {  // only ТЕКСТ's wait shows the picture
            EXPECT_NE(w.screen.find("(2)ВЫЗ : ТЕКСТ"), std::string::npos) << w.screen;
            EXPECT_TRUE(w.held);
            sawTextKey = true;
        }
    }
    EXPECT_TRUE(sawTextKey);
    EXPECT_FALSE(picture);
    EXPECT_FALSE(held);
    // The text screen after graphics mode: the exit of the traced goal below its calls.
    const std::string& after = waits[waits.size() - 2].screen;
    EXPECT_GT(after.find(" (1)ВЫХ : г"), after.find("(2)ВЫЗ : ТЕКСТ")) << after;
    EXPECT_NE(after.find(" (1)ВЫХ : г"), std::string::npos) << after;
}

}  // namespace
}  // namespace korventa::ide
