// The terminal's output writer: turns the 80 x 25 cell model into the bytes that bring a UTF-8
// ANSI terminal from what it shows to what the model holds. It keeps its own copy of the shown
// cells and sends only the cells that changed, an SGR only when the attribute changes, CP866 as
// the DOS glyphs, and the cursor's place and shape; the caller writes the result in one write.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/Devices.h"

namespace korventa::platform {

struct WriterOptions {
    bool linuxConsole = false;  // the Linux console sets the cursor size with CSI ? n c
    bool exactColours = false;  // the VGA palette as 24-bit colours instead of the 16 ANSI ones
};

class TerminalWriter {
public:
    static constexpr int kCols = 80;  // the text screen of the system, whatever the terminal
    static constexpr int kRows = 25;

    explicit TerminalWriter(WriterOptions options = {}) : options_(options) {}

    // The terminal's size in cells. A change repaints everything on the next render: a larger
    // terminal shows the screen at its top left, a smaller one a notice instead.
    void setSize(int cols, int rows);
    bool tooSmall() const { return cols_ < kCols || rows_ < kRows; }

    // Forgets what the terminal shows (after it was cleared or reset by someone else).
    void invalidate() { valid_ = false; }

    // Appends to `out` what brings the terminal to `frame`; nothing when nothing changed.
    void render(const TextFrame& frame, std::string& out);

private:
    void repaintAll(const TextFrame& frame, std::string& out);
    void putCell(int row, int col, uint16_t cell, std::string& out);
    void moveTo(int row, int col, std::string& out);
    void setAttr(uint8_t attr, std::string& out);
    void renderCursor(const TextFrame& frame, std::string& out);

    WriterOptions options_;
    int cols_ = kCols, rows_ = kRows;
    bool valid_ = false;          // shown_ and the cursor state match the terminal
    bool noticeShown_ = false;    // the too-small notice is on the terminal
    std::array<uint16_t, kCols * kRows> shown_{};
    int attr_ = -1;               // attribute of the terminal's pen; -1 unknown
    int outRow_ = -1, outCol_ = -1;  // where the terminal's cursor is after our output; -1 unknown
    int cursorRow_ = -1, cursorCol_ = -1;
    int cursorKind_ = -1;
};

// The SGR sequence that selects a DOS attribute: foreground, background and blink (bit 7).
std::string sgrForAttr(uint8_t attr, bool exactColours);

}  // namespace korventa::platform
