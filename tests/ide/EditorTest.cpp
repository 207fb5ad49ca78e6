// The editor through the headless screen: the display form of lines with TABs, each family of
// keys (typing, splitting and joining lines, deleting, moving by character, word, line and
// page, scrolling), and what the window shows in its title, status, bars and comment pane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "IdeSupport.h"
#include "ide/Editor.h"
#include "platform/Headless.h"
#include "platform/Keyboard.h"
#include "screen/Screen.h"
#include "screen/Windows.h"

namespace korventa::ide {
namespace {

using test::cp;
using test::utf;

// ---- the display form ---------------------------------------------------------------------------

TEST(DisplayForm, TabsExpandToStopsAndColumnsMapBothWays) {
    // A TAB is followed by blanks up to the next column 1 mod 8.
    EXPECT_EQ(expandTabs("\t"), "\t       ");
    EXPECT_EQ(expandTabs("ab\tc"), "ab\t     c");
    EXPECT_EQ(expandTabs("1234567\tx"), "1234567\tx");
    // Only 32 TABs are expanded; later ones stand for one column.
    EXPECT_EQ(expandTabs(std::string(34, '\t')).size(), 32u * 8 + 2);

    struct Case { const char* line; int cursorCol; int column; };
    const Case cases[] = {
        {"", 0, 1}, {"", 5, 6},              // beyond the end each character is one column
        {"\tx", 1, 9}, {"\tx", 2, 10},
        {"ab\tc", 2, 3}, {"ab\tc", 3, 9},
        {"abc", 7, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayColumn(c.cursorCol, c.line), c.column) << c.line << " @" << c.cursorCol;
        EXPECT_EQ(rawIndex(c.column, c.line) - 1, c.cursorCol) << c.line << " col " << c.column;
    }
    // A column inside a TAB's blanks belongs to the TAB.
    EXPECT_EQ(rawIndex(5, "\tx") - 1, 0);
    EXPECT_EQ(rawIndex(8, "ab\tc") - 1, 2);
}

TEST(DisplayForm, NameCharactersAreLettersDigitsAndUnderscore) {
    for (uint8_t c : std::string("aZ09_") + cp("АяЁё")) EXPECT_TRUE(isNameChar(c)) << int(c);
    for (uint8_t c : std::string(" .,(-\t")) EXPECT_FALSE(isNameChar(c)) << int(c);
}

// ---- the editor on a screen -----------------------------------------------------------------------

using test::EditorTest;

TEST_F(EditorTest, WindowShowsTitleMarkersStatusBarsAndKeyLine) {
    ed.setFileName("prog.pro");
    ed.options.highlighting = false;  // the plain colours; highlighting has its own tests
    open({"abc"});
    // Row 1: the frame with the name as typed centred, the marker indicators on the right.
    const std::string top = row(1);
    EXPECT_NE(top.find("══ Редактируется: prog.pro ══"), std::string::npos) << top;
    EXPECT_EQ(row(1, 58, 78), "Комментарий: % @ $ & ");
    EXPECT_EQ(attrAt(1, 71), 0x70);
    EXPECT_EQ(attrAt(1, 77), 0x70);
    EXPECT_EQ(attrAt(1, 60), 0x1F);
    // Text in 1F where characters stand, 17 beyond them.
    EXPECT_EQ(row(2, 2, 5), "abc ");
    EXPECT_EQ(attrAt(2, 4), 0x1F);
    EXPECT_EQ(attrAt(2, 5), 0x17);
    // Bottom frame: status, then the horizontal bar from column 24 with its thumb at the start.
    EXPECT_EQ(row(24, 5, 19), "═ 0:1 [97]═════");
    EXPECT_EQ(row(24, 24, 27), "◄■▒▒");
    EXPECT_EQ(row(24, 76, 76), "►");
    EXPECT_EQ(attrAt(24, 24), 0x31);
    // The vertical bar on the right frame from row 3: ▲, 17 cells, ▼.
    EXPECT_EQ(row(3, 80, 80), "▲");
    EXPECT_EQ(row(4, 80, 80), "■");
    EXPECT_EQ(row(21, 80, 80), "▼");
    EXPECT_EQ(row(25).rfind("F1 Подсказка F2 Сохранить F3 Загрузить F4 Поиск F9 Запуск <ESC> Главное Меню", 0), 0u);
    EXPECT_EQ(attrAt(25, 80), 0x7F);
    // The cursor: the underline in insert mode at the text's first cell.
    EXPECT_EQ(scr.cursorCol(), 2);
    EXPECT_EQ(scr.cursorRow(), 2);
    EXPECT_EQ(scr.cursorShape(), screen::CursorShape::Normal);

    press("<A-7><Ins><End>");
    EXPECT_EQ(attrAt(1, 77), 0x1F);  // "&" is on
    EXPECT_EQ(ed.options.commentMarkers, 1);
    EXPECT_EQ(scr.cursorShape(), screen::CursorShape::Block);
    EXPECT_EQ(row(24, 5, 18), "═ 0:4 [0]═════");
}

// A long name moves left and then loses its beginning, never the comment label's room.
TEST_F(EditorTest, TheTitleShowsTheNameAsTypedAndFitsBesideTheCommentLabel) {
    struct Case { std::string name; std::string shown; };
    const std::string dirs = "/home/student/programs/prolog/44/";
    const Case cases[] = {
        {"a.pro", "══ Редактируется: a.pro ══"},
        {"examples/House.pro", "══ Редактируется: examples/House.pro ═К"},  // moved left
        {dirs + "x.pro", "╒ Редактируется: " + dirs + "x.pro ═К"},  // 38 characters fit
        {dirs + "xy.pro", "╒ Редактируется: ..." + (dirs + "xy.pro").substr(4) + " ═К"},
    };
    for (const Case& c : cases) {
        ed.setFileName(c.name);
        open({""});
        const std::string top = row(1);
        EXPECT_NE(top.find(c.shown), std::string::npos) << top;
        // One column of frame between the title and the label.
        EXPECT_EQ(row(1, 57, 69), "═Комментарий:") << top;
        ed.closeWindow();
    }
}

TEST_F(EditorTest, TabAtLineStartShowsGlyphAndNextCharacterAtColumnNine) {
    open({""});
    press("<Tab>x");
    EXPECT_EQ(buf.lines[0], "\tx");
    EXPECT_EQ(row(2, 2, 11), "○       x ");
    EXPECT_EQ(status(), "═ 0:10 [0]");
    press("<Left>");
    EXPECT_EQ(status(), "═ 0:9 [120]");
}

TEST_F(EditorTest, TypingPadsPastTheEndAndRespectsTheLineLimit) {
    open({"ab", std::string(150, 'x')});
    press("<End><Right><Right>c");
    EXPECT_EQ(line(0), "ab  c");
    EXPECT_TRUE(ed.modified);

    // A full line in insert mode drops the character, but the cursor moves on.
    press("<Down><Home>y");
    EXPECT_EQ(line(1), std::string(150, 'x'));
    EXPECT_EQ(ed.cursorCol, 1);
    // Overwrite mode replaces.
    press("<Ins>y");
    EXPECT_EQ(line(1), "xy" + std::string(148, 'x'));
}

TEST_F(EditorTest, EnterSplitsWithIndentation) {
    open({"    foobar more text", "   "});
    press("<Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Enter>");
    EXPECT_EQ(line(0), "    foobar");
    EXPECT_EQ(line(1), "     more text");
    EXPECT_EQ(ed.cursorCol, 4);
    EXPECT_EQ(ed.cursorLine(), 1);

    // A TAB's whole run counts as indentation; a line of blanks gives none.
    open({"\tab cd", "   x"});
    press("<Right><Right><Right><Enter>");
    EXPECT_EQ(buf.lines[1], std::string(8, ' ') + " cd");
    EXPECT_EQ(ed.cursorCol, 8);
    open({"   "});
    press("<End><Enter>");
    EXPECT_EQ(line(0), "   ");
    EXPECT_EQ(line(1), "");
    EXPECT_EQ(ed.cursorCol, 0);
}

TEST_F(EditorTest, UpAndDownKeepTheDisplayColumn) {
    open({"short", "a much longer line", "\tx"});
    press("<Down><End><Up>");
    EXPECT_EQ(ed.cursorCol, 18);  // in blank space past the short line's end
    press("z");
    EXPECT_EQ(line(0), "short" + std::string(13, ' ') + "z");
    // From column 5 of a plain line into a TAB: the cursor stands on the TAB.
    press("<Down><Home><Right><Right><Right><Right><Down>");
    EXPECT_EQ(ed.cursorCol, 0);
    EXPECT_EQ(status(), "═ 2:1 [9]");
}

TEST_F(EditorTest, DelAndBackspaceJoinLines) {
    open({"l0", "l1", "l2", "l3", "line4", "line5"});
    press("<C-PgDn><Home><BS>");
    EXPECT_EQ(line(4), "line4line5");
    EXPECT_EQ(buf.lastLine(), 4);
    EXPECT_EQ(ed.cursorCol, 5);

    // Del past the end pads to the cursor before joining.
    press("<C-PgUp><Right><Right><Right><Right><Del>");
    EXPECT_EQ(line(0), "l0  l1");

    // At the end of the last line nothing changes, and the text is not marked.
    ed.modified = false;
    press("<C-PgDn><Del>");
    EXPECT_FALSE(ed.modified);
    EXPECT_EQ(buf.lastLine(), 3);

    // Backspace in the middle deletes to the left; past the end it only moves.
    press("<Home><Right><Right><BS>");
    EXPECT_EQ(line(3), "lne4line5");
    press("<End><Right><Right><BS>");
    EXPECT_EQ(line(3), "lne4line5");
    EXPECT_EQ(ed.cursorCol, 10);
}

TEST_F(EditorTest, JoinBeyondTheLineLimitRingsTheBell) {
    open({std::string(100, 'a'), std::string(60, 'b')});
    press("<End><Del>");
    EXPECT_EQ(buf.lastLine(), 1);
    EXPECT_EQ(sound.log, "bell");
    EXPECT_TRUE(ed.modified);
}

TEST_F(EditorTest, DeletingWithinALine) {
    open({"hello world", "", "abc"});
    press("<Right><Right><Right><Right><Right><C-e>");
    EXPECT_EQ(line(0), "hello");
    press("<Left><Left><C-BS>");
    EXPECT_EQ(line(0), "lo");
    EXPECT_EQ(ed.cursorCol, 0);
    // Past the end of the line Ctrl-Backspace takes the whole line; an empty line stays as is.
    press("<Down><Down><End><Right><Right><C-BS>");
    EXPECT_EQ(line(2), "");
    press("<Up><C-BS>");
    EXPECT_EQ(line(1), "");
    EXPECT_EQ(buf.lastLine(), 2);
}

TEST_F(EditorTest, CtrlYAndCtrlQLRestoreTheDeletedLine) {
    open({"first", "second", "last"});
    press("<Right><Right><C-y>");
    EXPECT_EQ(line(0), "second");
    EXPECT_EQ(ed.lastDeletedLine, "first");
    EXPECT_EQ(ed.cursorCol, 2);
    press("<Down><C-q>l");
    EXPECT_EQ(buf.lastLine(), 2);
    EXPECT_EQ(line(1), "first");
    EXPECT_EQ(line(2), "last");
    EXPECT_EQ(ed.cursorLine(), 1);
    EXPECT_EQ(ed.cursorCol, 0);
    // Another key after Ctrl-Q does nothing, and is not typed.
    press("<C-q>x");
    EXPECT_EQ(line(1), "first");

    // Ctrl-Y on the last line only marks the text.
    ed.modified = false;
    press("<C-PgDn><C-y>");
    EXPECT_EQ(line(2), "last");
    EXPECT_TRUE(ed.modified);
}

TEST_F(EditorTest, CtrlEnterInsertsAboveAndTheCursorStaysWithItsLine) {
    open({"one", "two"});
    press("<Down><End><C-j>");
    EXPECT_EQ(buf.lastLine(), 2);
    EXPECT_EQ(line(1), "");
    EXPECT_EQ(ed.cursorLine(), 2);
    EXPECT_EQ(ed.cursorCol, 0);
}

TEST_F(EditorTest, WordMovement) {
    open({"ab cd(ef)", "", "  gh"});
    struct Step { const char* key; int line; int col; };
    const Step steps[] = {
        {"<C-Right>", 0, 3}, {"<C-Right>", 0, 6}, {"<C-Right>", 2, 2},  // over the empty line
        {"<C-Right>", 2, 4},                                            // the text's end
        {"<C-Left>", 2, 2}, {"<C-Left>", 1, 0},  {"<C-Left>", 0, 9},
        {"<C-Left>", 0, 6}, {"<C-Left>", 0, 3},  {"<C-Left>", 0, 0},
    };
    for (const Step& s : steps) {
        press(s.key);
        EXPECT_EQ(ed.cursorLine(), s.line) << s.key << " to " << s.line << ":" << s.col;
        EXPECT_EQ(ed.cursorCol, s.col) << s.key << " to " << s.line << ":" << s.col;
    }
}

TEST_F(EditorTest, PagesScrollSmoothlyOrByJumps) {
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) lines.push_back("line " + std::to_string(i));
    open(lines);
    press("<Down><Down><PgDn>");
    EXPECT_EQ(ed.topLine, 21);
    EXPECT_EQ(ed.cursorRow, 2);
    EXPECT_EQ(row(4, 2, 8), "line 23");
    press("<PgUp>");
    EXPECT_EQ(ed.topLine, 0);
    EXPECT_EQ(ed.cursorLine(), 2);
    press("<PgUp>");  // the text does not reach above the window: nothing moves
    EXPECT_EQ(ed.cursorLine(), 2);

    ed.options.smoothScrolling = false;
    press("<PgDn><PgDn><PgDn>");
    EXPECT_EQ(ed.topLine, 57);  // the cursor's row must stay on the text
    EXPECT_EQ(ed.cursorLine(), 59);
    press("<C-PgUp>");
    EXPECT_EQ(ed.cursorLine(), 0);
    EXPECT_EQ(ed.topLine, 0);
    press("<C-PgDn>");
    EXPECT_EQ(ed.topLine, 59 - 21);
    EXPECT_EQ(ed.cursorRow, 21);
    EXPECT_EQ(ed.cursorCol, 7);
}

TEST_F(EditorTest, CtrlPgDnOnAShortTextGoesToTheEndWithoutScrolling) {
    open({"a", "bcd"});
    press("<C-PgDn>");
    EXPECT_EQ(ed.topLine, 0);
    EXPECT_EQ(ed.cursorRow, 1);
    EXPECT_EQ(ed.cursorCol, 3);
}

TEST_F(EditorTest, DownAtTheBottomRowScrollsTheWindowByOneLine) {
    std::vector<std::string> lines;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) of a literal + a temporary string.
    for (int i = 0; i < 30; ++i) lines.push_back(std::string("n").append(std::to_string(i)));
    open(lines);
    std::string downs;
    for (int i = 0; i < 22; ++i) downs += "<Down>";
    press(downs);
    EXPECT_EQ(ed.topLine, 1);
    EXPECT_EQ(ed.cursorRow, 21);
    EXPECT_EQ(row(2, 2, 3), "n1");
    EXPECT_EQ(row(23, 2, 4), "n22");
    press("<Up>");
    EXPECT_EQ(ed.topLine, 1);
    EXPECT_EQ(ed.cursorRow, 20);
}

TEST_F(EditorTest, HorizontalScrollFollowsTheCursor) {
    open({std::string(120, 'x') + "END"});
    // Typing on to the window's last column scrolls by 8.
    press("<End>");
    EXPECT_EQ(ed.hScroll, 124 - 2 * 77 / 3);
    EXPECT_EQ(row(2, 2 + 123 - ed.hScroll - 3, 2 + 123 - ed.hScroll - 1), "END");
    press("<Home>");
    EXPECT_EQ(ed.hScroll, 0);
    for (int i = 0; i < 76; ++i) press("<Right>");
    EXPECT_EQ(ed.hScroll, 0);
    press("<Right>");  // the cursor reaches display column 78: the text moves 8 columns
    EXPECT_EQ(ed.hScroll, 8);
    EXPECT_EQ(scr.cursorCol(), 2 + 77 - 8);
    for (int i = 0; i < 69; ++i) press("<Left>");
    EXPECT_EQ(ed.hScroll, 8);
    press("<Left>");
    EXPECT_EQ(ed.hScroll, 0);
}

TEST_F(EditorTest, LineLimitStopsNewLinesAndSaysSo) {
    open({"x"});
    buf.lines.assign(kMaxEditorLines, "x");
    press("<Enter> <C-j> ");  // each refusal's box takes the key after it
    EXPECT_EQ(buf.lastLine(), kMaxEditorLines - 1);
    EXPECT_TRUE(ed.modified);
    EXPECT_TRUE(shown("В тексте уже 2937 строк: новая строка не помещается"));
    EXPECT_EQ(line(0), "x");
}

TEST_F(EditorTest, PasteBeyondTheLineLimitIsStoppedAndSaid) {
    // A paste: every key already waiting when the text fills up.
    open({""});
    buf.maxLines = 3;  // the room is the buffer's own setting
    struct PastedKeys final : platform::KeySource {
        platform::ScriptedKeys keys{"a<Enter>b<Enter>c<Enter>d<Enter>e<Esc>"};
        std::function<void()> look;
        platform::KeyCode waitKey() override {
            look();
            return keys.waitKey();
        }
        bool keyWaiting() override { return keys.keyWaiting(); }
        const std::atomic<uint32_t>& asyncKeys() const override { return keys.asyncKeys(); }
    } pasted;
    pasted.look = [this] { seen.push_back(test::screenText(scr)); };
    kbd.setSource(&pasted);
    ed.editLoop();
    EXPECT_EQ(text(), (std::vector<std::string>{"a", "b", "c"}));  // not "cde" run together
    EXPECT_TRUE(shown("В тексте уже 3 строк: остаток вставки не помещается"));
}

TEST_F(EditorTest, CtrlF1WordComesFromTheLineUnderscoresLeftOut) {
    open({"ДОБ(x), ЗАПИСЬ_В(f).\tnl", "   "});
    struct Case { int line; int col; const char* word; };
    const Case cases[] = {
        {0, 0, "ДОБ"},  // at the line's start: the frame beside it is no part of it
        {0, 2, "ДОБ"},
        {0, 3, "ДОБ"},  // just after the word
        {0, 7, ""},     // a blank after a delimiter
        {0, 10, "ЗАПИСЬВ"},
        {0, 21, "nl"},  // a TAB ends a word as its blanks do
        {0, 23, "nl"},
        {0, 24, ""},    // past the line's end
        {1, 1, ""},
    };
    for (const Case& c : cases) {
        ed.cursorRow = c.line;
        ed.cursorCol = c.col;
        EXPECT_EQ(utf(ed.contextWord()), c.word) << c.line << ":" << c.col;
    }
}

TEST_F(EditorTest, CommentPaneShowsTheCommentOfTheCursorLine) {
    platform::ProgramText text;
    text.lines = {cp("a."), cp("b."), cp("c."), cp("d.")};
    platform::LineComment c{1, 2, {cp("про b и c"), "", "", "", cp("конец")}};
    text.comments.push_back(c);
    open({""});
    ed.setText(text, platform::FileForm{});
    EXPECT_TRUE(ed.commentPane);
    EXPECT_EQ(ed.height, 14);
    EXPECT_EQ(row(17, 1, 1), "╘");
    EXPECT_EQ(row(18, 1, 2), "┌─");
    EXPECT_EQ(row(18, 4, 17), " Комментарий: ");
    EXPECT_EQ(row(19, 2, 10), "         ");
    press("<Down>");
    EXPECT_EQ(row(19, 2, 10), "про b и c");
    EXPECT_EQ(row(23, 2, 6), "конец");
    EXPECT_EQ(attrAt(19, 2), 0x1E);
    press("<Down><Down>");
    EXPECT_EQ(row(19, 2, 10), "         ");
}

}  // namespace
}  // namespace korventa::ide
