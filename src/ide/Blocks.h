// The editor's marked block and its commands (copy, move, delete, indent, unindent, write to a
// file), reached by Ctrl-K and a second key, and the ten bookmarks set by Ctrl-K and a digit and
// visited by Ctrl-Q and the digit. The search commands also mark a found string as the block.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/Devices.h"

namespace korventa::ide {

class Editor;

// The one block of the text. A column counts characters, like the editor's cursorCol: on one
// line the block is the characters startCol + 1 to endCol; over several lines it runs from
// character startCol + 1 of the start line to the end line's first endCol characters.
struct TextBlock {
    int32_t startLine = 0;
    int startCol = 0;
    int32_t endLine = 0;
    int endCol = 0;
    bool shown = false;

    bool singleLine() const { return startLine == endLine; }

    // The marks follow the editor's own edits, so that the block keeps to its text.
    // A character inserted before column `col` of `line` (typing in insert mode).
    void charInserted(int32_t line, int col);
    // `count` characters removed from column `col` on (Del, Backspace, Ctrl-E, Ctrl-Backspace).
    void charsDeleted(int32_t line, int col, int count);
    // Line `line` + 1 appended to `line` at column `col` (Del or Backspace joining lines).
    void linesJoined(int32_t line, int col);
    // A new line at `line`, the text from column `col` on going down to `line` + 1 (Enter,
    // Ctrl-Enter, Ctrl-Q L).
    void lineSplit(int32_t line, int col);
    // Line `line` removed (Ctrl-Y): a mark on it stays at its index, at column 0.
    void lineRemoved(int32_t line);
};

// A view position: where the window and the cursor stood. It does not follow later edits.
struct Bookmark {
    int cursorCol = 0;
    int hScroll = 0;
    int cursorRow = 0;
    int32_t topLine = 0;
    bool set = false;
};

constexpr int kBookmarkCount = 10;
using Bookmarks = std::array<Bookmark, kBookmarkCount>;

// The second key after Ctrl-K: b k h c v y i u (or their control letters), s, or a digit.
// Upper-case letters and other keys do nothing; an extended key is ignored.
void blockCommand(Editor& editor, platform::KeyCode second);
// Ctrl-Q and a digit: back to bookmark n if it is set and its line still exists.
void goToBookmark(Editor& editor, int n);

// The 1-based display columns [from, to) of `text` (line `line`) that the shown block covers;
// false when the line has no part of it. A line wholly inside reaches to the row's end.
bool blockColumns(const TextBlock& block, int32_t line, std::string_view text, int& from, int& to);

}  // namespace korventa::ide
