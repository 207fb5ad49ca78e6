// The marked block and the bookmarks through the editor's keys: marking and showing, the
// second keys that work and those that do nothing, copy, move, delete, indent, unindent and
// write on one line and over several (the end column 0 included), their refusals, the marks
// following the editor's own edits, and bookmarks that outlive their line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "IdeSupport.h"
#include "ide/Blocks.h"

namespace korventa::ide {
namespace {

using test::cp;
using Lines = std::vector<std::string>;

struct Marks {
    int32_t startLine;
    int startCol;
    int32_t endLine;
    int endCol;
    bool operator==(const Marks&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Marks& m) {
    return o << m.startLine << ":" << m.startCol << "-" << m.endLine << ":" << m.endCol;
}

class BlockTest : public test::EditorTest {
protected:
    // The block's colour over the plain text colours; highlighting has tests of its own.
    BlockTest() { ed.options.highlighting = false; }

    // The cursor to a line of the window's first page and a column.
    void at(int32_t line, int col) {
        ed.topLine = 0;
        ed.cursorRow = line;
        ed.cursorCol = col;
        ed.hScroll = 0;
    }
    void setBlock(const Marks& m) { ed.block = {m.startLine, m.startCol, m.endLine, m.endCol, true}; }
    Marks marks() const { return {ed.block.startLine, ed.block.startCol, ed.block.endLine, ed.block.endCol}; }
};

TEST_F(BlockTest, MarksShowTheBlockAndCtrlKHHidesIt) {
    open({"abcdef", "ghij", "klm"});
    at(0, 2);
    press("<C-k>b");
    EXPECT_FALSE(ed.block.shown);  // the end still at the text's start, before the begin
    at(1, 9);                      // past the line's end: the mark goes to its end
    press("<C-k>k");
    EXPECT_TRUE(ed.block.shown);
    EXPECT_EQ(marks(), (Marks{0, 2, 1, 4}));
    // The start line from its third character to the row's end, the end line up to its end.
    EXPECT_EQ(attrAt(2, 3), 0x1F);
    EXPECT_EQ(attrAt(2, 4), 0x70);
    EXPECT_EQ(attrAt(2, 79), 0x70);
    EXPECT_EQ(attrAt(3, 5), 0x70);
    EXPECT_EQ(attrAt(3, 6), 0x17);
    EXPECT_EQ(attrAt(4, 2), 0x1F);

    press("<C-k>h");
    EXPECT_FALSE(ed.block.shown);
    EXPECT_EQ(attrAt(2, 4), 0x1F);
    press("<C-k><C-BS>");  // Ctrl-H, as terminals send it
    EXPECT_TRUE(ed.block.shown);
    press("<C-k><C-h><C-k><C-h>");
    EXPECT_TRUE(ed.block.shown);

    // The end marked before the begin: hidden; Ctrl-K H shows it, empty, and nothing acts.
    at(2, 1);
    press("<C-k>b");
    EXPECT_FALSE(ed.block.shown);
    press("<C-k>h<C-k>y<C-k>c");
    EXPECT_TRUE(ed.block.shown);
    EXPECT_EQ(text(), (Lines{"abcdef", "ghij", "klm"}));
    EXPECT_EQ(attrAt(4, 3), 0x1F);
}

TEST_F(BlockTest, SecondKeysControlLettersLowerCaseAndTheRussianLayout) {
    open({"abcdef"});
    struct Case { const char* keys; bool marked; };
    const Case cases[] = {
        {"<C-k>k", true},  // lower case
        {"<C-k><C-k>", true},
        {"<C-k>л", true},   // the K key on the Russian layout
        {"<C-k>K", false},  // upper case does nothing
        {"<C-k>Л", false},
        {"<C-k><F1>", false},  // an extended key is read and ignored
    };
    for (const Case& c : cases) {
        ed.block = TextBlock{};
        at(0, 3);
        press(c.keys);
        EXPECT_EQ(ed.block.endCol, c.marked ? 3 : 0) << c.keys;
        EXPECT_EQ(line(0), "abcdef") << c.keys << ": nothing is typed";
    }
    // Ctrl-K B in capitals does nothing; the Russian b key marks the begin.
    setBlock({0, 0, 0, 6});
    at(0, 2);
    press("<C-k>B");
    EXPECT_EQ(ed.block.startCol, 0);
    press("<C-k>и");
    EXPECT_EQ(ed.block.startCol, 2);
}

TEST_F(BlockTest, CopyOnOneLineAndOverSeveral) {
    // One line, to a cursor past the end of another: that line is padded first.
    open({"abcdef", "xy"});
    setBlock({0, 1, 0, 3});
    at(1, 5);
    press("<C-k>c");
    EXPECT_EQ(text(), (Lines{"abcdef", "xy   bc"}));
    EXPECT_EQ(marks(), (Marks{1, 5, 1, 7}));
    EXPECT_TRUE(ed.modified);

    struct Case { Marks block; Lines after; Marks copied; };
    const Case cases[] = {
        // The cursor's line split: its rest follows the end line's part.
        {{0, 4, 2, 5}, {"one two", "middle", "three four", "Xtwo", "middle", "three-Y"}, {3, 1, 5, 5}},
        // End column 0: nothing of the end line, the rest alone on the last line.
        {{0, 4, 2, 0}, {"one two", "middle", "three four", "Xtwo", "middle", "-Y"}, {3, 1, 5, 0}},
    };
    for (const Case& c : cases) {
        open({"one two", "middle", "three four", "X-Y"});
        setBlock(c.block);
        at(3, 1);
        press("<C-k><C-c>");
        EXPECT_EQ(text(), c.after) << c.block;
        EXPECT_EQ(marks(), c.copied) << c.block;
    }
}

TEST_F(BlockTest, CopyAndMoveRefuseToOverlongALine) {
    // One line: the line's length plus the block's reaching the limit is refused.
    open({"abc", std::string(148, 'x')});
    setBlock({0, 0, 0, 2});
    at(1, 148);
    press("<C-k>c ");
    EXPECT_TRUE(shown("String too long!!!"));
    EXPECT_EQ(line(1), std::string(148, 'x'));
    EXPECT_EQ(marks(), (Marks{0, 0, 0, 2}));
    press("<C-k>v ");
    EXPECT_EQ(text(), (Lines{"abc", std::string(148, 'x')}));

    // Several lines: the start line's part after the cursor's column is too long.
    seen.clear();
    open({"ab" + std::string(100, 'y'), "cd", std::string(60, 'z')});
    setBlock({0, 0, 1, 1});
    at(2, 50);
    press("<C-k>c ");
    EXPECT_TRUE(shown("String too long!!!"));
    EXPECT_EQ(buf.lastLine(), 2);
    EXPECT_EQ(line(2), std::string(60, 'z'));
}

TEST_F(BlockTest, DeleteOnOneLineAndOverSeveral) {
    open({"abcdef"});
    setBlock({0, 1, 0, 3});
    press("<C-k>y");
    EXPECT_EQ(line(0), "adef");
    EXPECT_FALSE(ed.block.shown);
    EXPECT_EQ(marks(), (Marks{0, 1, 0, 1}));

    struct Case { Marks block; Lines after; };
    const Case cases[] = {
        {{0, 4, 2, 5}, {"one  four", "end"}},
        {{0, 4, 2, 0}, {"one three four", "end"}},
    };
    for (const Case& c : cases) {
        open({"one two", "middle", "three four", "end"});
        setBlock(c.block);
        at(3, 2);
        press("<C-k>y");
        EXPECT_EQ(text(), c.after) << c.block;
        EXPECT_EQ(marks(), (Marks{0, 4, 0, 4})) << c.block;
        EXPECT_EQ(ed.cursorLine(), 0) << "the window goes to the start line";
        EXPECT_EQ(ed.cursorCol, 2);
    }
}

TEST_F(BlockTest, DeletingALongBlockGoesToItsStartLine) {
    Lines lines;
    for (int i = 0; i < 60; ++i) lines.push_back("line " + std::to_string(i));
    open(lines);
    setBlock({45, 0, 50, 0});
    press("<C-k>y");
    EXPECT_EQ(buf.lastLine(), 54);
    EXPECT_EQ(line(45), "line 50");
    // As go to line does it: the window's top at a multiple of its height.
    EXPECT_EQ(ed.topLine, 42);
    EXPECT_EQ(ed.cursorRow, 3);
    EXPECT_EQ(row(5, 2, 8), "line 50");
}

TEST_F(BlockTest, MoveOnOneLine) {
    // Within its own line, the cursor after the block: the cursor moves back with the text.
    open({"abcdefgh"});
    setBlock({0, 1, 0, 3});
    at(0, 6);
    press("<C-k>v");
    EXPECT_EQ(line(0), "adefbcgh");
    EXPECT_EQ(marks(), (Marks{0, 4, 0, 6}));
    EXPECT_EQ(ed.cursorCol, 4);

    open({"abc", "xyz"});
    setBlock({0, 0, 0, 2});
    at(1, 1);
    press("<C-k><C-v>");
    EXPECT_EQ(text(), (Lines{"c", "xabyz"}));
    EXPECT_EQ(marks(), (Marks{1, 1, 1, 3}));
}

TEST_F(BlockTest, MoveOverSeveralLinesMarksExactlyTheMovedText) {
    struct Case {
        const char* what;
        Lines before;
        Marks block;
        int32_t line;
        int col;
        Lines after;
        Marks moved;
        int32_t cursorLine;
    };
    const Case cases[] = {
        {"to a line above", {"AAAA", "b1", "b2", "b3", "CC"}, {1, 1, 3, 1}, 0, 2,
         {"AA1", "b2", "bAA", "b3", "CC"}, {0, 2, 2, 1}, 3},
        {"to the start line left of the block", {"xxAByy", "mid", "CDzz"}, {0, 2, 2, 2}, 0, 1,
         {"xAByy", "mid", "CDxzz"}, {0, 1, 2, 2}, 2},
        {"to a line below", {"a1", "a2", "a3", "target"}, {0, 1, 1, 1}, 3, 2,
         {"a2", "a3", "ta1", "arget"}, {2, 2, 3, 1}, 2},
        {"to the end line right of the block", {"s0123", "e4567"}, {0, 2, 1, 2}, 1, 3,
         {"s05123", "e467"}, {0, 3, 1, 2}, 0},
        {"inside the block: nothing", {"s0123", "e4567"}, {0, 2, 1, 2}, 1, 1,
         {"s0123", "e4567"}, {0, 2, 1, 2}, 1},
    };
    for (const Case& c : cases) {
        open(c.before);
        setBlock(c.block);
        at(c.line, c.col);
        press("<C-k>v");
        EXPECT_EQ(text(), c.after) << c.what;
        EXPECT_EQ(marks(), c.moved) << c.what;
        EXPECT_TRUE(ed.block.shown) << c.what;
        EXPECT_EQ(ed.cursorLine(), c.cursorLine) << c.what;
    }
}

TEST_F(BlockTest, IndentAndUnindentLeaveOutAnEndLineAtColumnZero) {
    open({"a", "b", "c", "d"});
    setBlock({0, 0, 2, 0});
    press("<C-k>i");
    EXPECT_EQ(text(), (Lines{" a", " b", "c", "d"}));
    EXPECT_EQ(marks(), (Marks{0, 0, 2, 0}));
    press("<C-k><Tab>");  // Ctrl-I
    EXPECT_EQ(text(), (Lines{"  a", "  b", "c", "d"}));

    // Columns other than 0 move with the blank.
    open({"ab", "cd", "ef"});
    setBlock({0, 1, 1, 1});
    press("<C-k>i");
    EXPECT_EQ(text(), (Lines{" ab", " cd", "ef"}));
    EXPECT_EQ(marks(), (Marks{0, 2, 1, 2}));
    EXPECT_TRUE(ed.modified);

    // A block on one line: both columns move.
    open({"abc"});
    setBlock({0, 1, 0, 3});
    press("<C-k>i<C-k>i<C-k>u");
    EXPECT_EQ(line(0), " abc");
    EXPECT_EQ(marks(), (Marks{0, 2, 0, 4}));

    // Only lines that begin with a blank lose one.
    open({"  ab", "cd", " ef", " gh"});
    setBlock({0, 1, 2, 2});
    press("<C-k>u");
    EXPECT_EQ(text(), (Lines{" ab", "cd", "ef", " gh"}));
    EXPECT_EQ(marks(), (Marks{0, 0, 2, 1}));
    press("<C-k><C-u>");
    EXPECT_EQ(text(), (Lines{"ab", "cd", "ef", " gh"}));
    EXPECT_EQ(marks(), (Marks{0, 0, 2, 1}));
}

TEST_F(BlockTest, WriteSendsTheBlockToAFileAndKeepsTheEditorsName) {
    test::ScratchDir dir;
    open({"one two", "middle", "three"});
    ed.setFileName("prog.pro");
    setBlock({0, 4, 2, 0});
    press("<C-k>sblk.txt<Enter>");
    EXPECT_TRUE(shown("Запись : Введите имя файла "));
    EXPECT_EQ(test::readBytes("blk.txt"), "two\r\nmiddle\r\n\r\n");  // end column 0: an empty last line
    EXPECT_EQ(ed.fileName, "PROG.PRO");

    setBlock({1, 1, 1, 4});
    press("<C-k>sblk.txt<Enter>Д");  // the file is there now: Да replaces it
    EXPECT_EQ(test::readBytes("blk.txt"), "idd\r\n");
    // Esc writes nothing; a file that cannot be made rings and says so.
    press("<C-k>sother<Esc>");
    EXPECT_FALSE(std::filesystem::exists("other"));
    std::filesystem::create_directory("dir");
    press("<C-k>sdir<Enter> ");
    EXPECT_TRUE(shown("Невозможно открыть файл !!!"));
    EXPECT_EQ(sound.log, "bell");
    EXPECT_EQ(marks(), (Marks{1, 1, 1, 4}));
    // A hidden block writes nothing.
    ed.block.shown = false;
    seen.clear();
    press("<C-k>s");
    EXPECT_FALSE(shown("Запись"));
}

TEST_F(BlockTest, MarksFollowTheEditorsEdits) {
    struct Case {
        const char* keys;
        int32_t line;
        int col;
        Marks after;
    };
    // Lines "abcdef", "ghij", "klm"; the block from 0:2 to 1:2.
    const Case cases[] = {
        {"X", 0, 1, {0, 3, 1, 2}},      // typed before the start
        {"X", 0, 2, {0, 3, 1, 2}},      // typed at the start: the start moves on
        {"X", 1, 2, {0, 2, 1, 2}},      // typed at the end: the end stays
        {"X", 1, 1, {0, 2, 1, 3}},
        {"<Del>", 1, 1, {0, 2, 1, 1}},
        {"<BS>", 1, 2, {0, 2, 1, 1}},
        {"<C-e>", 1, 1, {0, 2, 1, 1}},
        {"<Del>", 0, 6, {0, 2, 0, 8}},  // the end's line joined on at column 6
        {"<BS>", 1, 0, {0, 2, 0, 8}},
        {"<Del>", 1, 6, {0, 2, 1, 2}},  // the next line joined on: marks before it stay
        {"<Enter>", 0, 1, {1, 1, 2, 2}},
        {"<Enter>", 1, 3, {0, 2, 1, 2}},
        {"<C-j>", 0, 4, {1, 2, 2, 2}},  // the whole line goes down
        {"<C-y>", 0, 4, {0, 0, 0, 2}},  // its marks stay at the index, at column 0
        {"<C-y>", 1, 0, {0, 2, 1, 0}},
        {"<C-y>", 2, 0, {0, 2, 1, 2}},  // the last line: nothing is removed
    };
    for (const Case& c : cases) {
        open({"abcdef", "ghij", "klm"});
        setBlock({0, 2, 1, 2});
        at(c.line, c.col);
        press(c.keys);
        EXPECT_EQ(marks(), c.after) << c.keys << " at " << c.line << ":" << c.col;
    }
    // Ctrl-Q L puts the line back as Enter at column 0 does.
    open({"abcdef", "ghij", "klm"});
    at(0, 0);
    press("<C-y>");
    setBlock({0, 2, 1, 2});
    at(0, 3);
    press("<C-q>l");
    EXPECT_EQ(text(), (Lines{"abcdef", "ghij", "klm"}));
    EXPECT_EQ(marks(), (Marks{1, 2, 2, 2}));
}

TEST_F(BlockTest, BookmarksRestoreTheViewWhileTheirLineExists) {
    Lines lines;
    for (int i = 0; i < 45; ++i) lines.push_back("line " + std::to_string(i));
    open(lines);
    ed.topLine = 21;
    ed.cursorRow = 19;  // line 40
    ed.cursorCol = 3;
    press("<C-k>3<C-PgUp><C-k>7");
    press("<C-q>3");
    EXPECT_EQ(ed.topLine, 21);
    EXPECT_EQ(ed.cursorRow, 19);
    EXPECT_EQ(ed.cursorCol, 3);
    EXPECT_EQ(row(2, 2, 8), "line 21");
    press("<C-q>7");
    EXPECT_EQ(ed.cursorLine(), 0);

    // The text cut to 30 lines: bookmark 3's line is gone, and so is an unset one's.
    buf.lines.resize(30);
    press("<C-PgDn><C-q>3");
    EXPECT_EQ(ed.cursorLine(), 29);
    press("<C-q>5");
    EXPECT_EQ(ed.cursorLine(), 29);
}

}  // namespace
}  // namespace korventa::ide
