// Search, replace and go to line in the whole environment: the case rule over CP866, the two
// dialogs and their Esc and Отменить, find and find next, replace with and without the
// question, replace-all with a replacement that holds the search text, the messages, and the
// line number box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnvironmentFixture.h"
#include "ide/Highlight.h"
#include "ide/Search.h"

namespace korventa::ide {
namespace {

using test::cp;
using test::utf;
using test::writeBytes;

constexpr size_t npos = std::string_view::npos;

TEST(FindInLine, CaseRuleCoversLatinAndRussianLettersWithYo) {
    struct Case { const char* line; size_t from; const char* text; bool caseSensitive; size_t at; };
    const Case cases[] = {
        {"b :- Доб(x), ДОБ(y).", 0, "доб", false, 5},
        {"b :- Доб(x), ДОБ(y).", 6, "доб", false, 13},
        {"b :- Доб(x), ДОБ(y).", 0, "доб", true, npos},
        {"b :- Доб(x), ДОБ(y).", 0, "ДОБ", true, 13},
        {"привет ПРИВЕТ", 1, "пРиВеТ", false, 7},   // р-я lie apart from а-п in CP866
        {"ёлка Ёлка", 1, "ЁЛКА", false, 5},
        {"abcABC", 1, "a", false, 3},
        {"abc", 0, "", false, npos},                 // an empty text matches nothing
        {"abc", 3, "c", false, npos},                // from the line's end on: nothing
        {"abc", 9, "c", false, npos},
        {"a[b]^c", 0, "]^", true, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findInLine(cp(c.line), c.from, cp(c.text), c.caseSensitive), c.at)
            << c.line << " / " << c.text << " from " << c.from;
}

class SearchTest : public test::EnvironmentTest {
protected:
    void startOn(const std::vector<std::string>& lines, const std::string& script) {
        std::string bytes;
        for (const auto& l : lines) bytes += cp(l) + "\r\n";
        writeBytes("T.PRO", bytes);
        start("t.pro", script);
    }
    const SearchSettings& settings() const { return env->searchSettings; }
    Editor& ed() { return env->editor; }
    uint8_t attrAt(size_t screen, int row, int col) const {
        return screen::cellAttr(cells[screen][static_cast<size_t>((row - 1) * 80 + col - 1)]);
    }
};

TEST_F(SearchTest, FindThenFindNextWithoutCaseAndNotFoundOnTheLastLine) {
    startOn({"a(1).", "b :- Доб(x), ДОБ(y).", "c :- доБ(z)."},
            "<F4><Enter>доб<Enter><Enter><C-F4><C-F4><C-F4> ");
    EXPECT_TRUE(shown("Найти"));
    EXPECT_TRUE(shown("Case sensitive"));
    EXPECT_EQ(utf(settings().searchText), "доб");
    // Each find leaves the cursor just after the occurrence; the next starts behind it.
    const int after1 = indexWith("═ 1:9 [40]");
    const int after2 = indexWith("═ 1:17 [40]");
    const int after3 = indexWith("═ 2:9 [40]");
    EXPECT_GE(after1, 0);
    EXPECT_GT(after2, after1);
    EXPECT_GT(after3, after2);
    // Nothing more: the message, and the cursor where the last find left it on the last line.
    EXPECT_TRUE(shown(" Строка не найдена "));
    EXPECT_EQ(ed().cursorLine(), 2);
    EXPECT_EQ(ed().cursorCol, 8);
}

TEST_F(SearchTest, CaseSensitiveFindSkipsOtherLettersAndScrollsToTheLine) {
    std::vector<std::string> lines(40, "filler");
    lines[30] = "ДОБ(x).";
    lines[2] = "доб(y).";
    // The check box is item 2; Поиск is chosen by its hot key.
    startOn(lines, "<F4><Enter>ДОБ<Enter><Up><Enter>П");
    EXPECT_TRUE(shown("Case sensitive  X"));
    EXPECT_TRUE(settings().caseSensitive);
    EXPECT_EQ(ed().cursorLine(), 30);
    EXPECT_EQ(ed().cursorCol, 3);
    // The search moved the window line by line, the cursor keeping its row.
    EXPECT_EQ(ed().cursorRow, 0);
    EXPECT_EQ(ed().topLine, 30);
}

TEST_F(SearchTest, EscAndOtmenitPutTheSettingsBack) {
    struct Case { const char* keys; };
    const Case cases[] = {
        {"<F4><Enter>new<Enter><Up><Enter><Esc>"},                // Esc
        {"<F4><Enter>new<Enter><Up><Enter>О"},                    // Отменить
        {"<Esc>ПЗ<Enter>new<Enter><Enter>rep<Enter><Enter><Esc>"},  // the replace dialog's Esc
        {"<Esc>ПЗ<Enter>new<Enter><Enter>rep<Enter><Enter>О"},
    };
    for (const Case& c : cases) {
        seen.clear();
        freshEnvironment();
        env->searchSettings.searchText = "old";
        env->searchSettings.replaceText = "was";
        env->searchSettings.confirmReplace = true;
        startOn({"new old"}, c.keys);
        EXPECT_EQ(settings().searchText, "old") << c.keys;
        EXPECT_EQ(settings().replaceText, "was") << c.keys;
        EXPECT_FALSE(settings().caseSensitive) << c.keys;
        EXPECT_TRUE(settings().confirmReplace) << c.keys;
        EXPECT_FALSE(shown(" Строка не найдена ")) << c.keys << ": no search was made";
        EXPECT_EQ(ed().cursorCol, 0) << c.keys;
    }
}

TEST_F(SearchTest, ReplaceAllWithATextHoldingTheSearchTextDoesNotLoop) {
    // From the Search menu: Замена, the two texts, then Заменить Все by its hot key.
    startOn({"a a", "ba", "c"}, "<Esc>ПЗ<Enter>a<Enter><Enter>aa<Enter>В ");
    EXPECT_TRUE(shown("Предупреждение"));
    EXPECT_TRUE(shown(" Произведено 3 замен. "));
    EXPECT_EQ(line(0), "aa aa");
    EXPECT_EQ(line(1), "baa");
    EXPECT_EQ(line(2), "c");
    EXPECT_TRUE(ed().modified);
    EXPECT_TRUE(settings().replaceAll);
    // The search ran on to the last line, and the window went back to the last replacement.
    EXPECT_EQ(ed().cursorLine(), 1);
    EXPECT_EQ(ed().cursorCol, 3);
}

// "Заменить Все" in a long text whose last occurrence lies far above its end: the window
// shows that place, not the text's empty last rows.
TEST_F(SearchTest, ReplaceAllShowsThePlaceOfTheLastReplacement) {
    std::vector<std::string> lines(80, "filler");
    lines[40] = "old(1).";
    lines[45] = "x :- old(2).";
    startOn(lines, "<Esc>ПЗ<Enter>old<Enter><Enter>new<Enter>В ");
    EXPECT_TRUE(shown(" Произведено 2 замен. "));
    EXPECT_EQ(line(45), "x :- new(2).");
    EXPECT_EQ(ed().cursorLine(), 45);
    EXPECT_EQ(ed().cursorCol, 8);
    const std::string box = screenWith(" Произведено 2 замен. ");
    EXPECT_NE(box.find("x :- new(2)."), std::string::npos) << box;
}

// A find shows what it found in its own colour until the next key, and only there.
TEST_F(SearchTest, FoundTextIsHighlightedUntilTheNextKey) {
    startOn({"a(1).", "b :- доб(x), доб(y)."}, "<F4><Enter>доб<Enter><Enter><Right><Right> ");
    const int afterFind = indexWith("═ 1:9 [40]");
    ASSERT_GE(afterFind, 0);
    // The search scrolled line 1 to the window's first row (screen row 2, text from column 2).
    const size_t f = static_cast<size_t>(afterFind);
    for (int col = 7; col <= 9; ++col) EXPECT_EQ(attrAt(f, 2, col), kFoundAttr) << col;
    EXPECT_NE(attrAt(f, 2, 6), kFoundAttr);
    EXPECT_NE(attrAt(f, 2, 10), kFoundAttr);
    EXPECT_NE(attrAt(f, 2, 15), kFoundAttr);  // the second occurrence is not what was found
    const int afterKey = indexWith("═ 1:10 [120]");
    ASSERT_GT(afterKey, afterFind);
    EXPECT_NE(attrAt(static_cast<size_t>(afterKey), 2, 7), kFoundAttr);
}

TEST_F(SearchTest, ReplaceWithoutAllStopsAfterTheFirstOccurrence) {
    startOn({"x x"}, "<Esc>ПЗ<Enter>x<Enter><Enter>yy<Enter>З ");
    EXPECT_EQ(line(0), "yy x");
    EXPECT_EQ(ed().cursorCol, 2);  // just after the inserted text
    EXPECT_TRUE(shown(" Произведено 1 замен. "));
}

TEST_F(SearchTest, TheQuestionShowsEachOccurrenceAndItsAnswersAct) {
    // Предупреждение on; answers Нет, Да, then Отменить.
    startOn({"x x", "x"}, "<Esc>ПЗ<Enter>x<Enter><Enter>y<Enter><Enter>ВНДО ");
    const int first = indexWith(" Заменить это вхождение ? ");
    ASSERT_GE(first, 0);
    EXPECT_TRUE(shown("Предупреждение  X"));
    // The occurrence is shown as the block while the question waits.
    EXPECT_EQ(attrAt(static_cast<size_t>(first), 2, 2), 0x70);
    EXPECT_NE(attrAt(static_cast<size_t>(first), 2, 4), 0x70);
    EXPECT_EQ(attrAt(static_cast<size_t>(first + 1), 2, 4), 0x70);
    EXPECT_EQ(line(0), "x y");
    EXPECT_EQ(line(1), "x");
    EXPECT_TRUE(shown(" Произведено 1 замен. "));
    // The user's block (none) is back once the command ends.
    EXPECT_FALSE(ed().block.shown);
    EXPECT_EQ(screen::cellAttr(scr.cell(2, 4)), 0x17);  // "y", a Latin letter, highlighted
}

TEST_F(SearchTest, VseReplacesTheRestWithoutAskingForGood) {
    startOn({"x x x"}, "<Esc>ПЗ<Enter>x<Enter><Enter>z<Enter><Enter>ВВ ");
    EXPECT_EQ(line(0), "z z z");
    EXPECT_FALSE(settings().confirmReplace);
    EXPECT_TRUE(shown(" Произведено 3 замен. "));
    // An empty search text matches nothing, down to the last line.
    seen.clear();
    resume("<Esc>ПЗ<Enter><Del><Enter>З ");
    EXPECT_TRUE(settings().searchText.empty());
    EXPECT_TRUE(shown(" Строка не найдена "));
    EXPECT_EQ(line(0), "z z z");
}

TEST_F(SearchTest, AReplacementThatWouldOverlongTheLineIsLeftOut) {
    startOn({std::string(148, 'q') + "ab", "ab"}, "<Esc>ПЗ<Enter>ab<Enter><Enter>abc<Enter>В ");
    EXPECT_EQ(line(0), std::string(148, 'q') + "ab");
    EXPECT_EQ(line(1), "abc");
    EXPECT_TRUE(shown(" Произведено 1 замен. "));
    EXPECT_EQ(sound.log, "bell");
}

TEST_F(SearchTest, GoToLineLimitsToTheLastLineAndIgnoresWhatIsNoNumber) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
    startOn(lines, "<Esc>Пн100<Enter>");
    EXPECT_TRUE(shown(" Номер строки "));
    EXPECT_EQ(ed().cursorLine(), 39);
    EXPECT_EQ(ed().cursorRow, 39 % 21);
    EXPECT_EQ(ed().topLine, 21);

    struct Case { const char* keys; int32_t line; };
    const Case cases[] = {
        {"<Esc>Пн7<Enter>", 7},
        {"<Esc>Пн<Del><Enter>", 39},    // empty: nothing happens
        {"<Esc>Пн99999<Enter>", 39},    // above 32767
        {"<Esc>Пн<Esc>", 0},            // Esc gives the default 0
    };
    for (const Case& c : cases) {
        resume("<C-PgDn>" + std::string(c.keys));
        EXPECT_EQ(ed().cursorLine(), c.line) << c.keys;
    }
}

}  // namespace
}  // namespace korventa::ide
