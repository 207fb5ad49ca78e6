#include "platform/TerminalWriter.h"

#include <cstdio>

#include "platform/Cp866.h"

namespace korventa::platform {

namespace {

// DOS colour bits are blue, green, red; ANSI numbers them red, green, blue.
constexpr int kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The VGA text palette, for terminals that take 24-bit colours (brown is not dark yellow).
constexpr uint8_t kVgaRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

void appendInt(std::string& out, int v) {
    char buf[12];
    int n = std::snprintf(buf, sizeof buf, "%d", v);
    out.append(buf, static_cast<size_t>(n));
}

}  // namespace

std::string sgrForAttr(uint8_t attr, bool exactColours) {
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    std::string s = "\x1b[0;";
    if (exactColours) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "38;2;%d;%d;%d;48;2;%d;%d;%d", kVgaRgb[fg][0], kVgaRgb[fg][1],
                      kVgaRgb[fg][2], kVgaRgb[bg][0], kVgaRgb[bg][1], kVgaRgb[bg][2]);
        s += buf;
    } else {
        appendInt(s, (fg & 8 ? 90 : 30) + kDosToAnsi[fg & 7]);
        s += ';';
        appendInt(s, 40 + kDosToAnsi[bg]);
    }
    if (attr & 0x80) s += ";5";
    s += 'm';
    return s;
}

void TerminalWriter::setSize(int cols, int rows) {
    if (cols == cols_ && rows == rows_) return;
    cols_ = cols;
    rows_ = rows;
    valid_ = false;
    noticeShown_ = false;
}

void TerminalWriter::moveTo(int row, int col, std::string& out) {
    if (row == outRow_ && col == outCol_) return;
    out += "\x1b[";
    appendInt(out, row);
    out += ';';
    appendInt(out, col);
    out += 'H';
    outRow_ = row;
    outCol_ = col;
}

void TerminalWriter::setAttr(uint8_t attr, std::string& out) {
    if (attr_ == attr) return;
    out += sgrForAttr(attr, options_.exactColours);
    attr_ = attr;
}

void TerminalWriter::putCell(int row, int col, uint16_t cell, std::string& out) {
    moveTo(row, col, out);
    setAttr(static_cast<uint8_t>(cell >> 8), out);
    out += cp866GlyphUtf8(static_cast<uint8_t>(cell & 0xFF));
    shown_[(row - 1) * kCols + (col - 1)] = cell;
    // After the last column the terminal's cursor waits to wrap; its place is then unknown.
    outCol_ = col < cols_ ? col + 1 : -1;
}

void TerminalWriter::repaintAll(const TextFrame& frame, std::string& out) {
    // Clearing in the default colours also blanks whatever lies beyond 80 x 25.
    out += "\x1b[0m\x1b[H\x1b[2J";
    attr_ = -1;
    outRow_ = outCol_ = 1;
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) putCell(r, c, frame.cells[(r - 1) * kCols + (c - 1)], out);
    cursorKind_ = -1;
    cursorRow_ = cursorCol_ = -1;
    valid_ = true;
}

void TerminalWriter::renderCursor(const TextFrame& frame, std::string& out) {
    const int kind = static_cast<int>(frame.cursor);
    if (kind != cursorKind_) {
        if (frame.cursor == CursorKind::Hidden) {
            out += "\x1b[?25l";
        } else if (options_.linuxConsole) {
            out += frame.cursor == CursorKind::Block ? "\x1b[?6c" : "\x1b[?2c";
            out += "\x1b[?25h";
        } else {
            // Blinking underline and blinking block, as the PC's hardware cursor.
            out += frame.cursor == CursorKind::Block ? "\x1b[1 q" : "\x1b[3 q";
            out += "\x1b[?25h";
        }
        cursorKind_ = kind;
    }
    if (frame.cursor != CursorKind::Hidden) {
        // Written text moves the terminal's cursor, so it goes back to its place after every
        // flush that wrote cells, even when the model's cursor stayed where it was.
        moveTo(frame.cursorRow, frame.cursorCol, out);
    }
    cursorRow_ = frame.cursorRow;
    cursorCol_ = frame.cursorCol;
}

void TerminalWriter::render(const TextFrame& frame, std::string& out) {
    if (tooSmall()) {
        if (noticeShown_) return;
        out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
        char buf[96];
        std::snprintf(buf, sizeof buf, "Нужно окно 80×25, сейчас %d×%d", cols_, rows_);
        // The notice is cut to the width so that it never wraps or scrolls.
        std::string notice = buf;
        std::string cut;
        Utf8Decoder dec;
        int width = 0;
        for (unsigned char ch : notice) {
            if (width >= cols_) break;
            cut.push_back(static_cast<char>(ch));
            if (dec.feed(ch) >= 0) ++width;
        }
        out += cut;
        noticeShown_ = true;
        valid_ = false;
        attr_ = -1;
        cursorKind_ = -1;
        outRow_ = outCol_ = -1;
        return;
    }
    const size_t before = out.size();
    if (!valid_) {
        repaintAll(frame, out);
    } else {
        for (int r = 1; r <= kRows; ++r) {
            const uint16_t* row = frame.cells + (r - 1) * kCols;
            uint16_t* shownRow = shown_.data() + (r - 1) * kCols;
            for (int c = 1; c <= kCols; ++c)
                if (row[c - 1] != shownRow[c - 1]) putCell(r, c, row[c - 1], out);
        }
    }
    if (static_cast<int>(frame.cursor) != cursorKind_ || frame.cursorRow != cursorRow_ ||
        frame.cursorCol != cursorCol_ || out.size() != before)
        renderCursor(frame, out);
}

}  // namespace korventa::platform
