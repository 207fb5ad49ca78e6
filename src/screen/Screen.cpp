/*
 * Keeps the text screen as one array of 16-bit cells, changed either by console output, which runs
 * through the window and scrolls it, or by direct operations on absolute rows, columns and cell
 * offsets. Changing cells also sets the dirty flag of the rows touched, so a display can redraw
 * just those. With the status row kept, scrolling moves the rows that leave into kept_, and
 * lookBack overlays cells_ with them while live_ holds the real screen. write goes back to the
 * real screen before it puts out text; writeChar and the direct operations do not.
 */
#include "screen/Screen.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace korventa::screen {

Screen::Screen() {
    cells_.fill(makeCell(' ', 0x07));
    markAllDirty();
}

void Screen::setCell(int row, int col, Cell c) {
    // Off-screen positions are dropped, so callers may draw shapes that stick out over an edge.
    if (row < 1 || row > kRows || col < 1 || col > kCols) return;
    cells_[index(row, col)] = c;
    dirty_[row - 1] = true;
}

void Screen::markRows(int from, int to) {
    for (int r = std::max(from, 1); r <= std::min(to, kRows); ++r) dirty_[r - 1] = true;
}

void Screen::setWindow(int x1, int y1, int x2, int y2) {
    // A refused rectangle leaves both window and cursor as they were; an accepted one sends the
    // cursor to its top left corner.
    if (x1 < 1 || y1 < 1 || x2 > kCols || y2 > kRows || x1 > x2 || y1 > y2) return;
    x1_ = x1; y1_ = y1; x2_ = x2; y2_ = y2;
    cx_ = x1; cy_ = y1;
}

void Screen::clearWindow() {
    const Cell blank = makeCell(' ', textAttr);
    for (int r = y1_; r <= y2_; ++r)
        std::fill_n(&cells_[index(r, x1_)], x2_ - x1_ + 1, blank);
    markRows(y1_, y2_);
    cx_ = x1_; cy_ = y1_;
}

void Screen::gotoXY(int x, int y) {
    int ax = x1_ + x - 1, ay = y1_ + y - 1;
    if (x < 1 || y < 1 || ax > x2_ || ay > y2_) return;
    cx_ = ax; cy_ = ay;
}

void Screen::scrollUp() {
    const int width = x2_ - x1_ + 1;
    int top = y1_;
    // A window of row 1 alone has nothing below the status row to scroll, so it is simply blanked.
    // Otherwise row 2 is copied out at full screen width before the loop below overwrites it.
    if (statusRow_ && y1_ == 1 && y2_ > 1) {
        top = 2;
        Row row;
        std::copy_n(&cells_[index(top, 1)], kCols, row.begin());
        kept_.push_back(row);
        if (kept_.size() > kKeptRows) kept_.pop_front();
    }
    for (int r = top; r < y2_; ++r)
        std::memmove(&cells_[index(r, x1_)], &cells_[index(r + 1, x1_)], width * sizeof(Cell));
    std::fill_n(&cells_[index(y2_, x1_)], width, makeCell(' ', textAttr));
    markRows(top, y2_);
}

void Screen::keepStatusRow(bool on) {
    // Done first, so that the real screen is back before the rows that back_ counts are forgotten.
    lookBack(0);
    statusRow_ = on;
    kept_.clear();
}

int Screen::lookBack(int back) {
    back = std::clamp(back, 0, static_cast<int>(kept_.size()));
    // Also keeps lookBack(0) on an unmoved screen from copying live_, which is filled only on
    // leaving 0.
    if (back == back_) return back;
    // Moving from one looked-back position to another must not take this copy again, or live_
    // would receive kept rows instead of the real screen.
    if (back_ == 0) {
        live_ = cells_;
        liveShape_ = shape_;
    }
    back_ = back;
    if (back == 0) {
        cells_ = live_;
        shape_ = liveShape_;
    } else {
        // The rows below the status row show the kept rows followed by the screen as it is,
        // ending `back` rows before its last row.
        const int shown = kRows - 1;
        // With 10 rows kept and back 3, first is 7: screen rows 2 to 4 show kept rows 7 to 9, row
        // 5 shows live row 2, and row 25 shows live row 22.
        const int first = static_cast<int>(kept_.size()) - back;
        for (int i = 0; i < shown; ++i) {
            const int line = first + i;
            const Cell* from = line < static_cast<int>(kept_.size())
                                   ? kept_[static_cast<size_t>(line)].data()
                                   : &live_[index(2 + line - static_cast<int>(kept_.size()), 1)];
            std::copy_n(from, kCols, &cells_[index(2 + i, 1)]);
        }
        shape_ = CursorShape::Hidden;
    }
    markAllDirty();
    return back;
}

void Screen::writeChar(uint8_t ch) {
    switch (ch) {
    case 7:  // bell: no cell changes
        if (sound_) sound_->bell();
        break;
    case 8:
        // Backspace only moves the cursor; it erases nothing and stops at the window's left edge.
        if (cx_ > x1_) --cx_;
        break;
    case 13:
        cx_ = x1_;
        break;
    case 10:
        if (cy_ < y2_) ++cy_; else scrollUp();
        break;
    default:
        cells_[index(cy_, cx_)] = makeCell(ch, textAttr);
        dirty_[cy_ - 1] = true;
        // The wrap comes at once, not with the next character, so filling the window's last cell
        // already scrolls it.
        if (++cx_ > x2_) {
            cx_ = x1_;
            if (cy_ < y2_) ++cy_; else scrollUp();
        }
    }
}

void Screen::write(std::string_view text) {
    if (back_ != 0) lookBack(0);
    for (unsigned char c : text) writeChar(c);
    if (sink_ && !text.empty()) sink_->consoleBytes(text.data(), text.size());
}

void Screen::writeAt(std::string_view text, int row, int col, uint8_t attr) {
    if (row < 1 || col < 1) return;
    // Text runs on past column 80: four characters at row 1, column 79 take offsets 78 to 81, the
    // last two being columns 1 and 2 of row 2. It stops after the last cell of the screen.
    int pos = index(row, col);
    for (unsigned char c : text) {
        if (pos >= kCols * kRows) break;
        cells_[pos] = makeCell(c, attr);
        dirty_[pos / kCols] = true;
        ++pos;
    }
}

void Screen::fillAt(int count, uint8_t ch, int row, int col, uint8_t attr) {
    if (row < 1 || col < 1) return;
    int pos = index(row, col);
    for (int i = 0; i < count && pos < kCols * kRows; ++i, ++pos) {
        cells_[pos] = makeCell(ch, attr);
        dirty_[pos / kCols] = true;
    }
}

void Screen::setAttrAt(int count, int row, int col, uint8_t attr) {
    if (row < 1 || col < 1) return;
    int pos = index(row, col);
    for (int i = 0; i < count && pos < kCols * kRows; ++i, ++pos) {
        cells_[pos] = makeCell(cellChar(cells_[pos]), attr);
        dirty_[pos / kCols] = true;
    }
}

std::string Screen::readCharsAt(int count, int row, int col) const {
    std::string out;
    if (row < 1 || col < 1) return out;
    for (int pos = index(row, col); count > 0 && pos < kCols * kRows; --count, ++pos)
        out.push_back(static_cast<char>(cellChar(cells_[pos])));
    return out;
}

void Screen::writeCharsAt(std::string_view text, int row, int col) {
    if (row < 1 || col < 1) return;
    int pos = index(row, col);
    for (unsigned char c : text) {
        if (pos >= kCols * kRows) break;
        cells_[pos] = makeCell(c, cellAttr(cells_[pos]));
        dirty_[pos / kCols] = true;
        ++pos;
    }
}

void Screen::writeDownAt(std::string_view text, int row, int col, uint8_t attr) {
    for (unsigned char c : text) {
        if (row > kRows) break;
        setCell(row++, col, makeCell(c, attr));
    }
}

void Screen::copyToBuffer(int offset, Cell* out, int count) const {
    offset = std::clamp(offset, 0, kCols * kRows);
    count = std::clamp(count, 0, kCols * kRows - offset);
    std::memmove(out, &cells_[offset], count * sizeof(Cell));
}

void Screen::copyFromBuffer(const Cell* in, int offset, int count) {
    offset = std::clamp(offset, 0, kCols * kRows);
    count = std::clamp(count, 0, kCols * kRows - offset);
    std::memmove(&cells_[offset], in, count * sizeof(Cell));
    // Offset 70 with 20 cells ends at offset 89 and marks rows 1 and 2. Without the test a count
    // of 0 could still mark a row.
    if (count > 0) markRows(offset / kCols + 1, (offset + count - 1) / kCols + 1);
}

void Screen::insertLine() {
    const int width = x2_ - x1_ + 1;
    // From the bottom up, so each row is copied before it is overwritten; deleteLine goes top down
    // for the same reason.
    for (int r = y2_; r > cy_; --r)
        std::memmove(&cells_[index(r, x1_)], &cells_[index(r - 1, x1_)], width * sizeof(Cell));
    std::fill_n(&cells_[index(cy_, x1_)], width, makeCell(' ', textAttr));
    markRows(cy_, y2_);
}

void Screen::deleteLine() {
    const int width = x2_ - x1_ + 1;
    for (int r = cy_; r < y2_; ++r)
        std::memmove(&cells_[index(r, x1_)], &cells_[index(r + 1, x1_)], width * sizeof(Cell));
    std::fill_n(&cells_[index(y2_, x1_)], width, makeCell(' ', textAttr));
    markRows(cy_, y2_);
}

void Screen::setCursorState(const CursorState& s) {
    // The position is absolute and is not held to the window. A position off the screen is
    // ignored, but the shape is still taken.
    if (s.x >= 1 && s.x <= kCols && s.y >= 1 && s.y <= kRows) { cx_ = s.x; cy_ = s.y; }
    shape_ = s.shape;
}

// These pairs survive the way back through setCursorShape: 6-7 differs by 1 and gives Normal, 0-7
// differs by 7 and gives Block, and 0x20 has the bit that means Hidden.
void Screen::cursorScanLines(int& start, int& end) const {
    switch (shape_) {
    case CursorShape::Normal: start = 6; end = 7; break;
    case CursorShape::Block: start = 0; end = 7; break;
    case CursorShape::Hidden: start = 0x20; end = 0; break;
    }
}

void Screen::setCursorShape(int start, int end) {
    if (start & 0x20) shape_ = CursorShape::Hidden;
    else if (end - start >= 3) shape_ = CursorShape::Block;  // most of the cell: a block
    else shape_ = CursorShape::Normal;
}

void Screen::sound(unsigned hz) {
    if (hz < 19) {  // the timer cannot make tones this low: the speaker stays silent
        noSound();
        return;
    }
    if (sound_) sound_->tone(hz);
}

void Screen::noSound() {
    if (sound_) sound_->tone(0);
}

void Screen::delay(unsigned ms) {
    if (sound_) sound_->pause(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

platform::TextFrame Screen::frame() const {
    platform::CursorKind kind = shape_ == CursorShape::Block    ? platform::CursorKind::Block
                                : shape_ == CursorShape::Hidden ? platform::CursorKind::Hidden
                                                                : platform::CursorKind::Normal;
    // The frame points at cells_ itself, so while looking back a display gets the kept rows.
    return {cells_.data(), cy_, cx_, kind};
}

std::string Screen::rowText(int row) const { return readCharsAt(kCols, row, 1); }

}  // namespace korventa::screen
