// The 80 x 25 text screen: cells of character and attribute, the console window with its cursor
// and text attribute, console output with scrolling, and the direct cell operations that the
// status line, the tracer, the editor and the dialogs use. Rows and columns count from 1; an
// attribute is background * 16 + foreground. The model is the truth; displays show it.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Devices.h"

namespace korventa::screen {

constexpr int kCols = 80;
constexpr int kRows = 25;

// One cell as the DOS text screen keeps it: character in the low byte, attribute in the high.
using Cell = uint16_t;
constexpr Cell makeCell(uint8_t ch, uint8_t attr) { return static_cast<Cell>(ch | (attr << 8)); }
constexpr uint8_t cellChar(Cell c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t cellAttr(Cell c) { return static_cast<uint8_t>(c >> 8); }

enum class CursorShape : uint8_t { Normal, Block, Hidden };

struct CursorState {
    int x, y;  // absolute column and row
    CursorShape shape;
};

class Screen final : public platform::FrameSource {
public:
    Screen();

    // --- cells -----------------------------------------------------------------------------
    Cell cell(int row, int col) const { return cells_[index(row, col)]; }
    void setCell(int row, int col, Cell c);
    const Cell* data() const { return cells_.data(); }
    Cell* mutableData() { markAllDirty(); return cells_.data(); }

    // --- window, cursor and attribute --------------------------------------------------------
    void setWindow(int x1, int y1, int x2, int y2);  // off-screen rectangles are ignored
    int winLeft() const { return x1_; }
    int winTop() const { return y1_; }
    int winRight() const { return x2_; }
    int winBottom() const { return y2_; }
    void clearWindow();
    void gotoXY(int x, int y);  // window-relative; outside positions are ignored
    int whereX() const { return cx_ - x1_ + 1; }
    int whereY() const { return cy_ - y1_ + 1; }
    int cursorCol() const { return cx_; }  // absolute
    int cursorRow() const { return cy_; }
    uint8_t textAttr = 0x07;
    void setTextColor(int c) { textAttr = static_cast<uint8_t>((textAttr & 0xF0) | (c & 0x0F)); }
    void setTextBackground(int c) { textAttr = static_cast<uint8_t>((textAttr & 0x0F) | ((c & 0x07) << 4)); }

    // --- console output ----------------------------------------------------------------------
    // Writes at the cursor in textAttr; acts on bell, backspace, CR and LF; wraps at the
    // window's right edge and scrolls the window. Every byte also goes to the sink, if any.
    void write(std::string_view text);
    void writeChar(uint8_t ch);
    void writeLine(std::string_view text) { write(text); write("\r\n"); }
    void newLine() { write("\r\n"); }
    void setSink(platform::ConsoleSink* sink) { sink_ = sink; }
    platform::ConsoleSink* sink() const { return sink_; }
    void flushSink() { if (sink_) sink_->flush(); }

    // --- direct cell writes (cursor unmoved, no clipping beyond the screen) -------------------
    void writeAt(std::string_view text, int row, int col, uint8_t attr);
    void writeAtInWindow(std::string_view text, int row, int col, uint8_t attr) {
        writeAt(text, row + y1_ - 1, col + x1_ - 1, attr);
    }
    void fillAt(int count, uint8_t ch, int row, int col, uint8_t attr);  // runs on into next rows
    void fillAtInWindow(int count, uint8_t ch, int row, int col, uint8_t attr) {
        fillAt(count, ch, row + y1_ - 1, col + x1_ - 1, attr);
    }
    void setAttrAt(int count, int row, int col, uint8_t attr);
    std::string readCharsAt(int count, int row, int col) const;
    void writeCharsAt(std::string_view text, int row, int col);
    void writeDownAt(std::string_view text, int row, int col, uint8_t attr);

    // Copies `count` cells between the screen (cell offset from the top left) and a buffer.
    void copyToBuffer(int offset, Cell* out, int count) const;
    void copyFromBuffer(const Cell* in, int offset, int count);

    // Rows of the window below the cursor row move down (the cursor row becomes blank), or the
    // rows below move up into the cursor row (the window's last row becomes blank).
    void insertLine();
    void deleteLine();

    // --- cursor shape -------------------------------------------------------------------------
    void setCursorShape(CursorShape s) { shape_ = s; }
    void normalCursor() { shape_ = CursorShape::Normal; }
    void blockCursor() { shape_ = CursorShape::Block; }
    void hiddenCursor() { shape_ = CursorShape::Hidden; }
    CursorShape cursorShape() const { return shape_; }
    CursorState getCursorState() const { return {cx_, cy_, shape_}; }
    void setCursorState(const CursorState& s);
    // The shape as the PC's scan lines (start, end): normal 6-7, block 0-7, hidden with bit 5
    // of the start line set, as the BIOS keeps it. Setting takes any pair and picks the nearest.
    void cursorScanLines(int& start, int& end) const;
    void setCursorShape(int start, int end);

    // --- the speaker: sound (Hz, under 19 silent), noSound, delay (ms) ------------------------
    void setSoundDevice(platform::SoundDevice* device) { sound_ = device; }
    void sound(unsigned hz);
    void noSound();
    void delay(unsigned ms);

    // --- the query screen: its status row and the rows scrolled out below it ------------------
    // While on, scrolling a window that starts in row 1 leaves that row (the status line) in
    // place and moves the rows below it; each row that leaves the screen is kept, the newest
    // kKeptRows of them. Turning it on forgets what was kept.
    static constexpr size_t kKeptRows = 500;
    void keepStatusRow(bool on);
    size_t keptRows() const { return kept_.size(); }
    // Shows the rows below the status row as they stood `back` rows up the kept rows (0: the
    // screen as it is); gives the number of rows back actually shown. The screen as it is comes
    // back at 0, and before any console output.
    int lookBack(int back);
    int lookedBack() const { return back_; }

    // --- what displays show -------------------------------------------------------------------
    platform::TextFrame frame() const override;

    // --- damage, for displays that redraw only what changed -----------------------------------
    bool rowDirty(int row) const { return dirty_[row - 1]; }
    void clearDamage() { dirty_.fill(false); }
    void markAllDirty() { dirty_.fill(true); }

    // The whole screen as text rows (CP866), for tests and snapshots.
    std::string rowText(int row) const;

private:
    static int index(int row, int col) { return (row - 1) * kCols + (col - 1); }
    void scrollUp();
    void markRows(int from, int to);

    std::array<Cell, kCols * kRows> cells_;
    std::array<bool, kRows> dirty_{};
    int x1_ = 1, y1_ = 1, x2_ = kCols, y2_ = kRows;
    int cx_ = 1, cy_ = 1;
    CursorShape shape_ = CursorShape::Normal;
    platform::ConsoleSink* sink_ = nullptr;
    platform::SoundDevice* sound_ = nullptr;
    using Row = std::array<Cell, kCols>;
    bool statusRow_ = false;
    std::deque<Row> kept_;                  // oldest first
    int back_ = 0;                          // rows looked back, 0: the screen as it is
    std::array<Cell, kCols * kRows> live_;  // the screen as it is while looking back
    CursorShape liveShape_ = CursorShape::Normal;
};

}  // namespace korventa::screen
