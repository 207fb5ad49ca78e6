// The options and the colouring of the program text: the keyword table, each character's
// colour under the whole-word and anywhere rules, rows on the screen with TABs, scrolling and
// the block over the colouring, the options dialog with Ok, Cancel and Esc, and the comment
// marker indicators.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "EnvironmentFixture.h"
#include "ide/Highlight.h"
#include "ide/Options.h"

namespace korventa::ide {
namespace {

using test::cp;
using test::writeBytes;

TEST(Keywords, TheTableInItsOrderWithItsRepeats) {
    const auto& k = keywords();
    EXPECT_EQ(k[0], cp("ЛОЖЬ"));
    EXPECT_EQ(k[51], cp("ДЛИНА"));  // the last whole word
    EXPECT_EQ(k[52], cp("СЛУЧ"));   // the first of the anywhere group
    EXPECT_EQ(k[66], "cut");
    EXPECT_EQ(k[141], "copy");
    EXPECT_EQ(k[142], "<");
    EXPECT_EQ(k[147], "\\==");
    EXPECT_EQ(k[166], ")");
    // Numbers 8 and 10, 36 and 53, 153 and 161 are the same strings.
    EXPECT_EQ(k[7], k[9]);
    EXPECT_EQ(k[35], k[52]);
    EXPECT_EQ(k[152], k[160]);
    EXPECT_EQ(std::set<std::string>(k.begin(), k.end()).size(), kKeywordCount - 3);
    for (const std::string& word : k) EXPECT_LE(word.size(), 10u) << word;
}

// Each character's colour as a letter: K keyword (1B), L Latin letter (17), . plain (1F).
std::string colours(const std::string& utf8Line, bool highlighting = true) {
    std::vector<uint8_t> attrs;
    characterAttributes(cp(utf8Line), highlighting, attrs);
    std::string out;
    for (uint8_t a : attrs) out += a == kKeywordAttr ? 'K' : a == kLetterAttr ? 'L' : a == kRowTextAttr ? '.' : '?';
    return out;
}

TEST(Highlighting, WholeWordsAnywhereWordsLettersAndPunctuation) {
    struct Case { const char* line; const char* expected; };
    const Case cases[] = {
        // Whole words: not inside a name, whatever its letters, digits or underscore.
        {"ДОБ(X)", "KKKKLK"},
        {"ДОБ2 ДОБ_ доб", "............."},  // letter case counts too
        {"НЕТ(x), НЕПЕРЕМ(y)", "...KLKK.KKKKKKKKLK"},
        {"ЛОЖЬ.", "KKKKK"},
        // Anywhere: inside a user's word, and a keyword inside a longer one.
        {"mysin(atomic)", "LLKKKKKKKKKKK"},
        {"retracted", "KKKKKKKLL"},
        // Operators and punctuation.
        {"a:-b;c.", "LKKLKLK"},
        {"x \\== y =.. [1,2]", "L.KKK.L.KKK.K.K.K"},
        {"'q' #9 1+2", "KLK.KK..K."},
    };
    for (const Case& c : cases) EXPECT_EQ(colours(c.line), c.expected) << c.line;
    EXPECT_EQ(colours("a(1).", false), ".....");
}

class HighlightRowTest : public test::EditorTest {};

TEST_F(HighlightRowTest, RowsAreColouredCellByCellOverTheDisplayForm) {
    // A TAB takes the TAB's colour over its blanks; beyond the text the row is blank.
    open({"\tnl, x.", "ВЫВОД(\"Привет\")."});
    const std::vector<std::pair<int, uint8_t>> row2 = {
        {2, 0x1F}, {3, 0x1F}, {9, 0x1F}, {10, 0x1B}, {11, 0x1B}, {12, 0x1B}, {13, 0x1F},
        {14, 0x17}, {15, 0x1B}, {16, 0x17},
    };
    for (auto [col, attr] : row2) EXPECT_EQ(attrAt(2, col), attr) << "column " << col;
    // Russian words that are no keyword stay white; the built-in name and brackets are cyan.
    const std::string expected = "KKKKKK........KK";
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(attrAt(3, 2 + static_cast<int>(i)), expected[i] == 'K' ? 0x1B : 0x1F) << i;
    EXPECT_EQ(attrAt(3, 2 + static_cast<int>(expected.size())), 0x17);

    // Scrolled sideways, the colours move with the text.
    open({std::string(80, ' ') + "fail."});
    ed.hScroll = 78;
    ed.redrawText();
    EXPECT_EQ(row(2, 2, 8), "  fail.");
    EXPECT_EQ(attrAt(2, 3), 0x1F);
    EXPECT_EQ(attrAt(2, 4), 0x1B);
    EXPECT_EQ(attrAt(2, 8), 0x1B);

    // The block is drawn over the colours; without highlighting the text is all white.
    open({"fail, x."});
    ed.block = {0, 2, 0, 6, true};
    ed.redrawText();
    EXPECT_EQ(attrAt(2, 3), 0x1B);
    EXPECT_EQ(attrAt(2, 4), 0x70);
    EXPECT_EQ(attrAt(2, 7), 0x70);
    EXPECT_EQ(attrAt(2, 8), 0x17);
    EXPECT_EQ(attrAt(2, 9), 0x1B);
    ed.options.highlighting = false;
    ed.redrawText();
    EXPECT_EQ(attrAt(2, 2), 0x1F);
    EXPECT_EQ(attrAt(2, 4), 0x70);
    EXPECT_EQ(attrAt(2, 9), 0x1F);
}

TEST_F(HighlightRowTest, CommentMarkerIndicatorsFollowTheirKeys) {
    open({""});
    struct Case { const char* key; int value; int col; };
    const Case cases[] = {{"<A-7>", 1, 77}, {"<A-2>", 2, 73}, {"<A-4>", 4, 75}};
    for (const Case& c : cases) {
        EXPECT_EQ(attrAt(1, c.col), 0x70) << c.key;
        press(c.key);
        EXPECT_EQ(ed.options.commentMarkers & c.value, c.value) << c.key;
        EXPECT_EQ(attrAt(1, c.col), 0x1F) << c.key;
    }
    EXPECT_EQ(ed.options.commentMarkers, 7);
    EXPECT_EQ(attrAt(1, 71), 0x70);  // "%" is always on, and always shown so
    press("<A-2>");
    EXPECT_EQ(ed.options.commentMarkers, 5);
    EXPECT_EQ(attrAt(1, 73), 0x70);
}

TEST(OptionsLines, TextsFollowTheSwitches) {
    Options o;
    EXPECT_EQ(optionLines(o), (std::vector<std::string>{cp(" Поиск [одного решения] "),
                                                       cp(" Прокрутка [плавная]    "),
                                                       cp(" Подсветка [включена]   "),
                                                       cp(" Большая память [   ]   "),
                                                       cp(" Предупреждения [ X ]   "),
                                                       "  [Ok]     [Cancel]       "}));
    o = {true, false, false, true, 0, false};
    EXPECT_EQ(optionLines(o)[0], cp(" Поиск [всех решений]   "));
    EXPECT_EQ(optionLines(o)[1], cp(" Прокрутка [быстрая]    "));
    EXPECT_EQ(optionLines(o)[2], cp(" Подсветка [выключена]  "));
    EXPECT_EQ(optionLines(o)[3], cp(" Большая память [ X ]   "));
    EXPECT_EQ(optionLines(o)[4], cp(" Предупреждения [   ]   "));
}

using OptionsDialogTest = test::EnvironmentTest;

// From the editor to Опции on the menu bar: Esc, then six items to the right.
constexpr const char* kToOptions = "<Esc><Right><Right><Right><Right><Right><Right><Enter>";

TEST_F(OptionsDialogTest, ItemsToggleInPlaceOkKeepsCancelRestoresEscKeeps) {
    struct Case { const char* close; bool kept; };
    const Case cases[] = {
        {"<Down><Enter>", true},          // Ok
        {"<Down><Right><Enter>", false},  // Cancel
        {"<Esc>", true},
    };
    for (const Case& c : cases) {
        seen.clear();
        env = std::make_unique<Environment>(scr, kbd, size_t(4) << 20);
        env->bannerDelayMs = 0;
        // Four switches toggled: the first, the third, the memory model and the warnings.
        start("", std::string(kToOptions) + "<Enter><Down><Down><Enter><Down><Enter><Down><Enter>" +
                      c.close);
        EXPECT_TRUE(shown(" Поиск одного решения")) << c.close;
        EXPECT_TRUE(shown(" Поиск всех решений")) << c.close;
        EXPECT_TRUE(shown(" Подсветка выключена")) << c.close;
        const Options& o = env->editor.options;
        EXPECT_EQ(o.findAllSolutions, c.kept) << c.close;
        EXPECT_EQ(o.highlighting, !c.kept) << c.close;
        EXPECT_TRUE(o.smoothScrolling) << c.close;
        EXPECT_EQ(o.largeMemory, c.kept) << c.close;
        EXPECT_EQ(o.warnings, !c.kept) << c.close;
        // The text's room follows the model.
        EXPECT_EQ(env->buffer.maxLines > kMaxEditorLines, c.kept) << c.close;
    }
}

TEST_F(OptionsDialogTest, HighlightingOffShowsOnceTheRowsAreDrawnAgain) {
    writeBytes("H.PRO", "fail.\r\n");
    start("h.pro", std::string(kToOptions) + "<Down><Down><Enter><Esc><Esc>");
    // Back in the editor: the dialog itself redrew nothing.
    EXPECT_EQ(screen::cellAttr(scr.cell(2, 2)), 0x1B);
    resume("<C-PgUp>");
    EXPECT_EQ(screen::cellAttr(scr.cell(2, 2)), 0x1F);
}

}  // namespace
}  // namespace korventa::ide
