#include "ide/Blocks.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "ide/Editor.h"
#include "ide/FileCommands.h"
#include "ide/Search.h"
#include "platform/Cp866.h"
#include "platform/FileNames.h"
#include "platform/Keys.h"
#include "platform/ProgramFile.h"
#include "platform/Text.h"

namespace korventa::ide {

namespace {

std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

// ---- marks -----------------------------------------------------------------------------------

template <class F>
void eachMark(TextBlock& b, F f) {
    f(b.startLine, b.startCol);
    f(b.endLine, b.endCol);
}

// ---- pieces of lines -------------------------------------------------------------------------

// The first `col` characters (fewer on a shorter line), and the characters from `col` on.
std::string head(const std::string& s, int col) {
    return s.substr(0, static_cast<size_t>(std::clamp(col, 0, static_cast<int>(s.size()))));
}
std::string tail(const std::string& s, int col) {
    return col >= static_cast<int>(s.size()) ? std::string()
                                              : s.substr(static_cast<size_t>(std::max(col, 0)));
}

// The block's text as lines: on one line its characters; otherwise the start line's part, the
// middle lines whole and the end line's first endCol characters.
std::vector<std::string> blockLines(const Editor& ed) {
    const TextBlock& b = ed.block;
    const auto& lines = ed.buf.lines;
    if (b.singleLine()) {
        const std::string& l = lines[static_cast<size_t>(b.startLine)];
        return {tail(head(l, b.endCol), b.startCol)};
    }
    std::vector<std::string> out{tail(lines[static_cast<size_t>(b.startLine)], b.startCol)};
    for (int32_t i = b.startLine + 1; i < b.endLine; ++i) out.push_back(lines[static_cast<size_t>(i)]);
    out.push_back(head(lines[static_cast<size_t>(b.endLine)], b.endCol));
    return out;
}

// The tags of the block's lines as blockLines gives them (EditorBuffer::tags): each part is of
// its line, and a line taken whole is still that line wherever it goes.
std::vector<uint32_t> blockTags(const Editor& ed) {
    const TextBlock& b = ed.block;
    std::vector<uint32_t> out;
    if (ed.buf.tags.empty()) return out;
    for (int32_t i = b.startLine; i <= b.endLine; ++i) out.push_back(ed.buf.tag(i));
    return out;
}

// The commands act on marks that lie on the text, in order; marks set the other way round
// leave them doing nothing.
bool blockUsable(const Editor& ed) {
    const TextBlock& b = ed.block;
    return b.shown && b.startLine >= 0 && b.startLine <= b.endLine && b.endLine <= ed.buf.lastLine();
}

void tooLong(Editor& ed) { ed.win.messageBox(0, 0, "String too long!!!"); }

// ---- copy, move, delete ------------------------------------------------------------------------

bool copySingleLine(Editor& ed) {
    const std::string text = blockLines(ed)[0];
    const int32_t at = ed.cursorLine();
    std::string& line = ed.buf.lines[static_cast<size_t>(at)];
    ed.modified = true;
    if (static_cast<int>(line.size()) < ed.cursorCol) line.resize(static_cast<size_t>(ed.cursorCol), ' ');
    if (static_cast<int>(line.size() + text.size()) >= ed.buf.maxLineLength) {
        tooLong(ed);
        return false;
    }
    ed.buf.setTag(at, EditorBuffer::joinedTag(line, ed.buf.tag(at), text, ed.buf.tag(ed.block.startLine)));
    line.insert(static_cast<size_t>(ed.cursorCol), text);
    ed.block = {at, ed.cursorCol, at, ed.cursorCol + static_cast<int>(text.size()), true};
    return true;
}

bool copyLines(Editor& ed) {
    const std::vector<std::string> parts = blockLines(ed);
    std::vector<uint32_t> tags = blockTags(ed);
    const int32_t n = static_cast<int32_t>(parts.size());
    const int32_t at = ed.cursorLine();
    std::string line = ed.buf.lines[static_cast<size_t>(at)];
    const std::string rest = tail(line, ed.cursorCol);
    const int max = ed.buf.maxLineLength;
    if (ed.cursorCol + static_cast<int>(parts.front().size()) > max ||
        static_cast<int>(parts.back().size() + rest.size()) > max) {
        tooLong(ed);
        return false;
    }
    // The new lines must fit in the text's room.
    if (ed.buf.lastLine() + n > ed.buf.maxLines) {
        ed.sayTextFull(true);
        return false;
    }
    line.resize(static_cast<size_t>(ed.cursorCol), ' ');
    std::vector<std::string> made;
    made.reserve(static_cast<size_t>(n));
    made.push_back(line + parts.front());
    for (int32_t i = 1; i + 1 < n; ++i) made.push_back(parts[static_cast<size_t>(i)]);
    made.push_back(parts.back() + rest);
    // The block's whole lines keep their tags; its first part joins the cursor line's head,
    // and its last part the line's rest.
    if (const uint32_t t = ed.buf.tag(at); !tags.empty() || t != 0) {
        tags.resize(static_cast<size_t>(n));
        tags.front() = EditorBuffer::joinedTag(line, t, parts.front(), tags.front());
        tags.back() = EditorBuffer::joinedTag(parts.back(), tags.back(), rest, t);
    }
    ed.buf.replaceLines(at, 1, std::move(made), std::move(tags));
    ed.block = {at, ed.cursorCol, at + n - 1, static_cast<int>(parts.back().size()), true};
    ed.modified = true;
    return true;
}

bool copyBlock(Editor& ed) { return ed.block.singleLine() ? copySingleLine(ed) : copyLines(ed); }

// Removes the text between two marks of several lines: the first line keeps its first
// `startCol` characters followed by the last line's characters after `endCol`.
void removeLines(Editor& ed, int32_t startLine, int startCol, int32_t endLine, int endCol) {
    EditorBuffer& buf = ed.buf;
    const std::string first = head(buf.lines[static_cast<size_t>(startLine)], startCol);
    const std::string last = tail(buf.lines[static_cast<size_t>(endLine)], endCol);
    buf.setTag(startLine, EditorBuffer::joinedTag(first, buf.tag(startLine), last, buf.tag(endLine)));
    buf.lines[static_cast<size_t>(startLine)] = first + last;
    buf.eraseLines(startLine + 1, static_cast<size_t>(endLine - startLine));
}

void deleteBlock(Editor& ed) {
    TextBlock& b = ed.block;
    ed.modified = true;
    if (b.singleLine()) {
        std::string& line = ed.buf.lines[static_cast<size_t>(b.startLine)];
        const std::string keep = head(line, b.startCol) + tail(line, std::max(b.startCol, b.endCol));
        line = keep;
        b.shown = false;
    } else {
        removeLines(ed, b.startLine, b.startCol, b.endLine, b.endCol);
    }
    b.endLine = b.startLine;
    b.endCol = b.startCol;
    goToLine(ed, b.startLine);
}

void moveSingleLine(Editor& ed) {
    const TextBlock b = ed.block;
    const std::string text = blockLines(ed)[0];
    const int32_t at = ed.cursorLine();
    ed.modified = true;
    // Worked out on copies: a refusal leaves the text as it was.
    std::string from = ed.buf.lines[static_cast<size_t>(b.startLine)];
    from.erase(static_cast<size_t>(std::min<int>(b.startCol, static_cast<int>(from.size()))), text.size());
    int col = ed.cursorCol;
    if (at == b.startLine && col >= b.endCol) col -= static_cast<int>(text.size());
    std::string to = at == b.startLine ? from : ed.buf.lines[static_cast<size_t>(at)];
    if (static_cast<int>(to.size()) < col) to.resize(static_cast<size_t>(col), ' ');
    if (static_cast<int>(to.size() + text.size()) >= ed.buf.maxLineLength) {
        tooLong(ed);
        return;
    }
    if (at != b.startLine)
        ed.buf.setTag(at, EditorBuffer::joinedTag(to, ed.buf.tag(at), text, ed.buf.tag(b.startLine)));
    to.insert(static_cast<size_t>(col), text);
    if (at != b.startLine) ed.buf.lines[static_cast<size_t>(b.startLine)] = std::move(from);
    ed.buf.lines[static_cast<size_t>(at)] = std::move(to);
    ed.cursorCol = col;
    ed.block = {at, col, at, col + static_cast<int>(text.size()), true};
}

void moveLines(Editor& ed) {
    const TextBlock old = ed.block;
    const int32_t at = ed.cursorLine();
    const int col = ed.cursorCol;
    const bool inside = (at > old.startLine && at < old.endLine) ||
                        (at == old.startLine && col >= old.startCol) ||
                        (at == old.endLine && col <= old.endCol);
    if (inside) return;
    const bool before = at < old.startLine;  // (the start line itself only left of the block)
    const bool after = !before && at != old.startLine;
    const int32_t added = old.endLine - old.startLine;  // lines the copy adds, and the delete takes
    const int endLength = static_cast<int>(head(ed.buf.lines[static_cast<size_t>(old.endLine)], old.endCol).size());
    if (!copyBlock(ed)) return;
    TextBlock moved = ed.block;

    // Where the old text lies now that the copy is in.
    int32_t oldStart = old.startLine, oldEnd = old.endLine;
    int oldStartCol = old.startCol;
    if (!after) {
        oldStart += added;
        oldEnd += added;
        // Left of the block on its own start line: the line's rest went behind the copy.
        if (!before) oldStartCol = old.startCol - col + endLength;
    }
    removeLines(ed, oldStart, oldStartCol, oldEnd, old.endCol);
    if (after) {
        if (moved.startLine == oldEnd) {
            // The copy began on the old end line, which has been joined to the old start line.
            moved.startCol = old.startCol + (moved.startCol - old.endCol);
        }
        moved.startLine -= added;
        moved.endLine -= added;
    }
    ed.block = moved;
    goToLine(ed, oldStart);
    if (after) goToLine(ed, moved.startLine);
}

// ---- indenting -----------------------------------------------------------------------------------

// The lines the block's indenting acts on: the end line only when some of it is in the block.
int32_t lastIndentedLine(const Editor& ed) {
    const TextBlock& b = ed.block;
    return b.endCol == 0 ? b.endLine - 1 : b.endLine;
}

void indentBlock(Editor& ed) {
    TextBlock& b = ed.block;
    goToLine(ed, b.startLine);
    const int32_t last = lastIndentedLine(ed);
    for (int32_t i = b.startLine; i <= last; ++i) {
        std::string& line = ed.buf.lines[static_cast<size_t>(i)];
        // A full line is left as it is: editing never makes a line longer than the limit.
        if (static_cast<int>(line.size()) >= ed.buf.maxLineLength) continue;
        line.insert(0, 1, ' ');
        if (i == b.startLine && b.startCol != 0) ++b.startCol;
        if (i == b.endLine && b.endCol != 0) ++b.endCol;
    }
    ed.modified = true;
}

void unindentBlock(Editor& ed) {
    TextBlock& b = ed.block;
    goToLine(ed, b.startLine);
    const int32_t last = lastIndentedLine(ed);
    for (int32_t i = b.startLine; i <= last; ++i) {
        std::string& line = ed.buf.lines[static_cast<size_t>(i)];
        if (line.empty() || line[0] != ' ') continue;
        line.erase(0, 1);
        if (i == b.startLine && b.startCol != 0) --b.startCol;
        if (i == b.endLine && b.endCol != 0) --b.endCol;
    }
    ed.modified = true;
}

// ---- writing ---------------------------------------------------------------------------------------

void writeBlock(Editor& ed) {
    std::string name;
    if (!askWriteFileName(ed.win, name) || !readyToWrite(ed, name)) return;
    platform::ProgramText text;
    text.lines = blockLines(ed);
    text.tags = blockTags(ed);
    // In the form of the editor's own file, as a save of it would write it, every line ended.
    platform::FileForm form = ed.fileForm;
    form.finalLineEnd = true;
    const platform::WriteStatus status =
        platform::saveFile(name, platform::encodeProgramFile(text, form).bytes);
    if (status == platform::WriteStatus::Ok) return;
    ed.scr.writeChar(7);
    ed.win.messageBox(0, 0, cp(status == platform::WriteStatus::CannotCreate ? "Невозможно открыть файл !!!"
                                                                            : "Ошибка на диске !!!"));
}

// ---- the second key ----------------------------------------------------------------------------------

// The letter a second key stands for: a lower-case Latin letter, its control letter, or the
// lower-case letter the same key gives on the Russian layout. 0 for anything else, upper case
// included.
char commandLetter(platform::KeyCode key) {
    const uint8_t ch = platform::keyChar(key), scan = platform::keyScan(key);
    if (ch >= 'a' && ch <= 'z') return static_cast<char>(ch);
    if (ch == 0x7F) return 'h';  // Ctrl-H, as terminals send Ctrl-Backspace
    if (ch >= 1 && ch <= 26) {
        // Ctrl-S is the window layer's sound switch elsewhere; only plain s writes the block.
        return ch == 19 ? 0 : static_cast<char>('a' + ch - 1);
    }
    if (ch >= 0x80 && platform::upperCase(ch) != ch) {
        // The keys of the commands, by their scan codes.
        static constexpr struct { uint8_t scan; char letter; } kKeys[] = {
            {0x30, 'b'}, {0x25, 'k'}, {0x23, 'h'}, {0x2E, 'c'}, {0x2F, 'v'},
            {0x15, 'y'}, {0x17, 'i'}, {0x16, 'u'}, {0x1F, 's'},
        };
        for (const auto& k : kKeys)
            if (k.scan == scan) return k.letter;
    }
    return 0;
}

// The begin or end mark at the cursor, not beyond its line's text.
void markAtCursor(Editor& ed, int32_t& line, int& col) {
    line = ed.cursorLine();
    col = std::min(ed.cursorCol, static_cast<int>(ed.currentLine().size()));
    const TextBlock& b = ed.block;
    ed.block.shown = b.startLine < b.endLine || (b.startLine == b.endLine && b.startCol < b.endCol);
}

}  // namespace

// ---- marks following the editor's edits ------------------------------------------------------------

void TextBlock::charInserted(int32_t line, int col) {
    if (startLine == line && startCol >= col) ++startCol;
    if (endLine == line && endCol > col) ++endCol;
}

void TextBlock::charsDeleted(int32_t line, int col, int count) {
    eachMark(*this, [&](int32_t& l, int& c) {
        if (l == line && c > col) c = std::max(col, c - count);
    });
}

void TextBlock::linesJoined(int32_t line, int col) {
    eachMark(*this, [&](int32_t& l, int& c) {
        if (l > line + 1) {
            --l;
        } else if (l == line + 1) {
            l = line;
            c += col;
        }
    });
}

void TextBlock::lineSplit(int32_t line, int col) {
    eachMark(*this, [&](int32_t& l, int& c) {
        if (l > line) {
            ++l;
        } else if (l == line && c > col) {
            l = line + 1;
            c -= col;
        }
    });
}

void TextBlock::lineRemoved(int32_t line) {
    eachMark(*this, [&](int32_t& l, int& c) {
        if (l > line) --l;
        else if (l == line) c = 0;
    });
}

bool blockColumns(const TextBlock& b, int32_t line, std::string_view text, int& from, int& to) {
    if (!b.shown || line < b.startLine || line > b.endLine) return false;
    from = line == b.startLine ? displayColumn(b.startCol, text) : 1;
    to = line == b.endLine ? displayColumn(b.endCol, text) : INT_MAX;
    return from < to;
}

// ---- the commands ------------------------------------------------------------------------------------------

void blockCommand(Editor& ed, platform::KeyCode second) {
    const uint8_t ch = platform::keyChar(second);
    if (ch >= '0' && ch <= '9') {
        ed.bookmarks[ch - '0'] = {ed.cursorCol, ed.hScroll, ed.cursorRow, ed.topLine, true};
        return;
    }
    switch (commandLetter(second)) {
    case 'b': markAtCursor(ed, ed.block.startLine, ed.block.startCol); break;
    case 'k': markAtCursor(ed, ed.block.endLine, ed.block.endCol); break;
    case 'h': ed.block.shown = !ed.block.shown; break;
    case 'c':
        if (blockUsable(ed)) copyBlock(ed);
        break;
    case 'v':
        if (blockUsable(ed)) {
            if (ed.block.singleLine()) moveSingleLine(ed);
            else moveLines(ed);
        }
        break;
    case 'y':
        if (blockUsable(ed)) deleteBlock(ed);
        break;
    case 'i':
        if (blockUsable(ed)) indentBlock(ed);
        break;
    case 'u':
        if (blockUsable(ed)) unindentBlock(ed);
        break;
    case 's':
        if (blockUsable(ed)) writeBlock(ed);
        break;
    default: return;  // nothing to redraw
    }
    ed.redrawText();
}

void goToBookmark(Editor& ed, int n) {
    if (n < 0 || n >= kBookmarkCount) return;
    const Bookmark& m = ed.bookmarks[static_cast<size_t>(n)];
    if (!m.set || m.topLine + m.cursorRow > ed.buf.lastLine()) return;
    ed.cursorCol = m.cursorCol;
    ed.hScroll = m.hScroll;
    ed.cursorRow = m.cursorRow;
    ed.topLine = m.topLine;
    ed.redrawText();
}

}  // namespace korventa::ide
