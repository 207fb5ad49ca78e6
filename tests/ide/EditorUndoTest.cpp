// Undo and redo over the editor's commands: each command is taken back as one step and made
// again as it was, with the cursor and the block where they stood; runs of typing are one
// step; the history forgets its oldest steps beyond its size, and a load starts it afresh; the
// changed mark follows the text back to the saved one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "EnvironmentFixture.h"
#include "IdeSupport.h"

namespace korventa::ide {
namespace {

using test::EditorTest;

struct Where {
    int32_t line;
    int col;
    TextBlock block;
    bool operator==(const Where& o) const {
        return line == o.line && col == o.col && block.startLine == o.block.startLine &&
               block.startCol == o.block.startCol && block.endLine == o.block.endLine &&
               block.endCol == o.block.endCol && block.shown == o.block.shown;
    }
};

TEST_F(EditorTest, EveryCommandIsUndoneAndRedoneAsOneStep) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string setup;    // keys that change nothing, or a change of their own
        std::string command;  // the step
    };
    const Case cases[] = {
        {"a run of typing", {"x"}, "<End>", "abc"},
        {"Backspace run", {"abc"}, "<End>", "<BS><BS>"},
        {"Del run", {"abcd"}, "<Right>", "<Del><Del>"},
        {"Del joining lines", {"ab", "cd"}, "<End>", "<Del>"},
        {"Backspace joining lines", {"ab", "cd"}, "<Down>", "<BS>"},
        {"Enter with indentation", {"    ab cd"}, "<End><Left><Left>", "<Enter>"},
        {"Ctrl-J", {"a", "b"}, "<Down>", "<C-j>"},
        {"Ctrl-E", {"abcdef"}, "<Right><Right>", "<C-e>"},
        {"Ctrl-Backspace", {"abcdef"}, "<Right><Right><Right>", "<C-BS>"},
        {"Ctrl-Y", {"a", "b", "c"}, "<Down>", "<C-y>"},
        {"Ctrl-Q L", {"a", "b", "c"}, "<Down><C-y>", "<C-q>l"},
        {"block copy", {"abc", "def"}, "<C-k>b<Right><Right><C-k>k<Down>", "<C-k>c"},
        {"block move", {"abc", "def"}, "<C-k>b<Right><Right><C-k>k<Down><End>", "<C-k>v"},
        {"block delete", {"abc", "def", "ghi"}, "<Right><C-k>b<Down><C-k>k<Down>", "<C-k>y"},
        {"block indent", {"a", "b", "c"}, "<C-k>b<Down><End><C-k>k", "<C-k>i"},
        {"block unindent", {" a", " b"}, "<C-k>b<Down><End><C-k>k", "<C-k><C-u>"},
        {"paste", {"ab"}, "<Right>", pasteKeys("1\r2\r3")},
    };
    for (const Case& c : cases) {
        open(c.lines);
        press(c.setup);
        const std::vector<std::string> before = text();
        const Where whereBefore{ed.cursorLine(), ed.cursorCol, ed.block};
        press(c.command);
        const std::vector<std::string> after = text();
        const Where whereAfter{ed.cursorLine(), ed.cursorCol, ed.block};
        ASSERT_NE(after, before) << c.what;

        press("<C-z>");
        EXPECT_EQ(text(), before) << c.what;
        EXPECT_TRUE((Where{ed.cursorLine(), ed.cursorCol, ed.block} == whereBefore)) << c.what;
        press("<C-u>");
        EXPECT_EQ(text(), after) << c.what;
        EXPECT_TRUE((Where{ed.cursorLine(), ed.cursorCol, ed.block} == whereAfter)) << c.what;
        // Ctrl-Shift-Z redoes as Ctrl-U does.
        press("<C-z><C-S-z>");
        EXPECT_EQ(text(), after) << c.what;
    }
}

TEST_F(EditorTest, TypingRunsEndAtOtherKeysAndANewChangeEndsRedo) {
    open({""});
    press("abc<Left>d<Enter>ef");
    ASSERT_EQ(text(), (std::vector<std::string>{"abd", "efc"}));
    struct Step { std::vector<std::string> text; int32_t line; int col; };
    const Step steps[] = {
        {{"abd", "c"}, 1, 0},  // "ef" typed on the new line
        {{"abdc"}, 0, 3},      // Enter
        {{"abc"}, 0, 2},       // "d", after the cursor moved
        {{""}, 0, 0},          // "abc"
    };
    for (const Step& s : steps) {
        press("<C-z>");
        EXPECT_EQ(text(), s.text);
        EXPECT_EQ(ed.cursorLine(), s.line);
        EXPECT_EQ(ed.cursorCol, s.col);
    }
    EXPECT_EQ(sound.log, "");
    press("<C-z>");  // nothing left: the bell
    EXPECT_EQ(sound.log, "bell");

    press("<C-u><C-u>x");  // a change after undoing: what was undone is gone for good
    EXPECT_EQ(text(), std::vector<std::string>{"abdxc"});
    press("<C-u>");
    EXPECT_EQ(text(), std::vector<std::string>{"abdxc"});
    EXPECT_EQ(sound.log, "bell bell");
}

TEST_F(EditorTest, UndoShowsTheChangedLineAndMarksTheTextChanged) {
    std::vector<std::string> lines(100, "line");
    open(lines);
    // A change on the last line, reached by Ctrl-PgDn; then back to the top of the text.
    press("<C-PgDn>x<C-PgUp>");
    EXPECT_EQ(row(24, 3, 3), "*");  // the changed mark left of the status
    EXPECT_EQ(attrAt(24, 3), 0x1F);
    press("<C-z>");
    EXPECT_EQ(text(), lines);
    EXPECT_EQ(ed.cursorLine(), 99);  // where the change was, in sight
    EXPECT_GE(ed.cursorLine(), ed.topLine);
    EXPECT_LE(ed.cursorLine(), ed.topLine + ed.height);
    // Back at the text as it was loaded: not changed.
    EXPECT_FALSE(ed.modified);
    EXPECT_EQ(row(24, 3, 3), "═");
}

TEST_F(EditorTest, TheHistoryKeepsItsSizeByForgettingTheOldestSteps) {
    open({""});
    ed.history.limit = 4000;
    std::string keys;
    for (int i = 0; i < 100; ++i) keys += "x<Enter>";
    press(keys);
    EXPECT_LE(ed.history.bytes(), 4000u);
    EXPECT_LT(ed.history.steps(), 200u);
    size_t undone = 0;
    while (ed.history.canUndo()) {
        press("<C-z>");
        ++undone;
    }
    EXPECT_EQ(undone, ed.history.steps());
    EXPECT_GT(buf.lastLine(), 0);  // the first lines' steps are forgotten
    EXPECT_TRUE(ed.modified);      // and so the saved text cannot be reached
    press(keys.substr(0, 1));
    EXPECT_EQ(ed.history.steps(), 1u);
}

using EnvTest = test::EnvironmentTest;

TEST_F(EnvTest, UndoBackToTheSavedTextClearsTheChangedMark) {
    test::writeBytes("A.PRO", "a.\r\n");
    // Ctrl-S saves as F2 does.
    start("a.pro", "x<C-s>y<C-z>");
    EXPECT_EQ(test::readBytes("A.PRO"), "xa.\r\n");
    EXPECT_EQ(line(0), "xa.");
    EXPECT_FALSE(env->editor.modified);
    resume("<C-z>");
    EXPECT_EQ(line(0), "a.");
    EXPECT_TRUE(env->editor.modified);
}

TEST_F(EnvTest, ALoadForgetsTheHistory) {
    test::writeBytes("A.PRO", "a.\r\n");
    test::writeBytes("B.PRO", "b.\r\n");
    start("a.pro", "x<F2><F3>b.pro<Enter><C-z>");
    EXPECT_EQ(line(0), "b.");
    EXPECT_EQ(sound.log, "bell");
    EXPECT_FALSE(env->editor.modified);
}

TEST_F(EnvTest, ReplaceAllIsOneStepAndTheMenuUndoesAndRedoes) {
    test::writeBytes("T.PRO", "a a\r\nba\r\nc\r\n");
    // Заменить Все from the Search menu; then Отменить and Повторить from the same menu.
    start("t.pro", "<Esc>ПЗ<Enter>a<Enter><Enter>q<Enter>В <Esc>ПО");
    EXPECT_EQ(line(0), "a a");
    EXPECT_EQ(line(1), "ba");
    EXPECT_FALSE(env->editor.modified);
    resume("<Esc>Пв");
    EXPECT_EQ(line(0), "q q");
    EXPECT_EQ(line(1), "bq");
    resume("<C-z>");
    EXPECT_EQ(line(0), "a a");
}

}  // namespace
}  // namespace korventa::ide
