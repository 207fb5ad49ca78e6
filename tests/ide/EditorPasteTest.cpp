// A paste from the terminal in the editor: its text goes in as it is, without the indentation
// that typing Enter adds, line breaks of every kind once each; a paste that does not fit is
// refused whole; and control keys that have no command put nothing into the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "IdeSupport.h"

namespace korventa::ide {
namespace {

using test::cp;
using test::EditorTest;

// The text as the buffer holds it: TABs are characters, not the glyph the screen shows.
std::vector<std::string> cpLines(const std::vector<std::string>& utf8) {
    std::vector<std::string> out;
    for (const std::string& l : utf8) out.push_back(cp(l));
    return out;
}

std::string joined(const std::vector<std::string>& lines, const char* brk) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? brk : "") + lines[i];
    return s;
}

// A program whose clause bodies are indented: typed, every Enter would add the line's
// indentation to the pasted blanks, moving the comment off column 1 and running the long
// line past the limit.
std::vector<std::string> indentedProgram() {
    std::vector<std::string> lines = {"улица :-"};
    for (int i = 0; i < 30; ++i) lines.push_back("    ТОЧКА(_X, _Y, " + std::to_string(i) + "),");
    lines.push_back("    дом(50, 400, 7), дом(300, 420, 12), дерево(560, 410),");
    lines.push_back("\tТЕКСТ.");
    lines.push_back("% Крыша: треугольник из трех линий, залитый изнутри.");
    lines.push_back("крыша(_X1, _Y, _X2) :- ЛИНИЯ(_X1, _Y, _X2, _Y, 4).");
    return lines;
}

TEST_F(EditorTest, PasteGoesInAsItIsAndIsOneUndoStep) {
    const std::vector<std::string> program = indentedProgram();
    for (const char* brk : {"\r\n", "\r", "\n"}) {
        open({""});
        press(pasteKeys(joined(program, brk)));
        EXPECT_EQ(buf.lines, cpLines(program)) << "breaks " << (brk[0] == '\n' ? "LF" : brk[1] ? "CR LF" : "CR");
        EXPECT_TRUE(ed.modified);
        EXPECT_EQ(ed.cursorLine(), static_cast<int32_t>(program.size()) - 1);
        EXPECT_EQ(ed.cursorCol, static_cast<int>(buf.lines.back().size()));
        press("<C-z>");
        EXPECT_EQ(text(), std::vector<std::string>{""});
        EXPECT_FALSE(ed.modified);
        press("<C-u>");
        EXPECT_EQ(buf.lines, cpLines(program));
        EXPECT_EQ(ed.cursorLine(), static_cast<int32_t>(program.size()) - 1);  // the paste's end
    }
}

TEST_F(EditorTest, PasteInsertsAtTheCursorWhateverTheMode) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* keys;  // to the place of the paste
        const char* pasted;
        std::vector<std::string> result;
        int cursorLine, cursorCol;
    };
    const Case cases[] = {
        {"inside a line", {"abcd"}, "<Right><Right>", "X\r\nY", {"abX", "Ycd"}, 1, 1},
        {"one line", {"abcd"}, "<Right>", "XY", {"aXYbcd"}, 0, 3},
        {"overwrite mode inserts too", {"abcd"}, "<Ins><Right>", "XY", {"aXYbcd"}, 0, 3},
        {"past the end: blanks", {"ab"}, "<End><Right><Right>", "Z", {"ab  Z"}, 0, 5},
        {"a break at the end", {"ab"}, "<End>", "c\r\n", {"abc", ""}, 1, 0},
        {"empty lines kept", {""}, "", "a\r\n\r\n\n\rb", {"a", "", "", "", "b"}, 4, 1},
        {"TAB stays, controls go", {""}, "", "\tx\x01y\x1a\x13z\x7f", {"\txyz"}, 0, 4},
        {"Cyrillic", {""}, "", "дом(1).", {"дом(1)."}, 0, 7},
        {"no indentation", {"    a"}, "<End>", "\r\nb", {"    a", "b"}, 1, 1},
    };
    for (const Case& c : cases) {
        open(c.lines);
        ed.insertMode = true;
        press(std::string(c.keys) + pasteKeys(c.pasted));
        EXPECT_EQ(buf.lines, cpLines(c.result)) << c.what;
        EXPECT_EQ(ed.cursorLine(), c.cursorLine) << c.what;
        EXPECT_EQ(ed.cursorCol, c.cursorCol) << c.what;
    }
}

TEST_F(EditorTest, APasteThatDoesNotFitIsRefusedWholeAndSaid) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int maxLines;
        const char* keys;
        std::string pasted;
        const char* message;
    };
    const char* tooLong = "Вставка не выполнена: в ней строка длиннее 150 символов";
    const char* tooMany = "Вставка не выполнена: в тексте не может быть больше 3 строк";
    const Case cases[] = {
        {"a long pasted line", {"abc"}, kMaxEditorLines, "<End>", "x\r" + std::string(151, 'y'), tooLong},
        {"joined to the cursor's line", {std::string(140, 'a')}, kMaxEditorLines, "<End>", std::string(11, 'b'), tooLong},
        {"joined to the line's rest", {std::string(140, 'a')}, kMaxEditorLines, "", "b\r" + std::string(11, 'c'), tooLong},
        {"more lines than the room", {"a"}, 3, "", "1\r2\r3\r4", tooMany},
        {"larger than any text", {"a"}, 3, "", std::string(1000, 'x'), tooLong},
    };
    for (const Case& c : cases) {
        open(c.lines);
        buf.maxLines = c.maxLines;
        seen.clear();
        // The message waits for a key: the blank after the paste.
        press(c.keys + pasteKeys(c.pasted) + " ");
        EXPECT_EQ(text(), c.lines) << c.what;  // never cut, never half done
        EXPECT_FALSE(ed.modified) << c.what;
        EXPECT_TRUE(shown(c.message)) << c.what;
        EXPECT_FALSE(ed.history.canUndo()) << c.what;
    }
}

TEST_F(EditorTest, PastedTextMovesTheBlockMarksAfterIt) {
    open({"abcd", "efgh"});
    // The block "cd" of line 0 and "ef" of line 1; the paste before it, at column 1.
    ed.block = {0, 2, 1, 2, true};
    press("<Right>" + pasteKeys("X\rY"));
    EXPECT_EQ(text(), (std::vector<std::string>{"aX", "Ybcd", "efgh"}));
    EXPECT_EQ(ed.block.startLine, 1);
    EXPECT_EQ(ed.block.startCol, 2);
    EXPECT_EQ(ed.block.endLine, 2);
    EXPECT_EQ(ed.block.endCol, 2);
}

// Typed control characters: a key without a command types nothing (it used to put ☺ ‼ → into
// the program, and a saved Ctrl-Z ended the file when it was read again).
TEST_F(EditorTest, ControlKeysWithoutACommandTypeNothing) {
    open({"ab"});
    press("<C-a><C-w><C-x><C-v><C-b><C-d><C-f><C-g><C-l><C-n><C-o><C-p><C-r><C-t><C-_><C-\\>");
    EXPECT_EQ(text(), std::vector<std::string>{"ab"});
    EXPECT_FALSE(ed.modified);
    // TAB is text; Ctrl-K's and Ctrl-Q's second keys are still theirs.
    press("<Tab><C-k>b<End><C-k>k<C-q>l");
    EXPECT_EQ(buf.lines, std::vector<std::string>{"\tab"});
    EXPECT_TRUE(ed.block.shown);
}

}  // namespace
}  // namespace korventa::ide
