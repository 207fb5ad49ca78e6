// The run's console: the text window the interpreter writes its answers, prompts, errors and
// trace into, and the status line it keeps. The interpreter sees only this; the environment
// supplies it on its text screen. Text is CP866; rows and columns count from 1, and an
// attribute is background * 16 + foreground.
#pragma once
#include <cstdint>
#include <string_view>

namespace korventa::output {

// The size of the whole console, which the status line and a run's full window span.
constexpr int kConsoleCols = 80;
constexpr int kConsoleRows = 25;

class Console {
public:
    // Console output at the cursor in the window's text attribute: acts on bell, backspace, CR
    // and LF, wraps at the window's right edge and scrolls the window.
    virtual void write(std::string_view text) = 0;
    // Direct cell writes at absolute positions; the cursor stays where it is.
    virtual void writeAt(std::string_view text, int row, int col, uint8_t attr) = 0;
    virtual void fillAt(int count, uint8_t ch, int row, int col, uint8_t attr) = 0;
    // The cursor, relative to the window; positions outside it are ignored.
    virtual void gotoXY(int x, int y) = 0;
    virtual int whereX() const = 0;
    virtual int whereY() const = 0;
    // The window, in absolute columns and rows; off-screen rectangles are ignored.
    virtual int winLeft() const = 0;
    virtual int winRight() const = 0;
    virtual void setWindow(int x1, int y1, int x2, int y2) = 0;
    virtual void clearWindow() = 0;
    // What was written reaches the user now (before a wait, or before the run ends).
    virtual void flushSink() = 0;
    // The query screen: row 1 keeps the status line while the rows below it scroll, and the
    // rows scrolled out are kept to look back at. Consoles without a screen keep none.
    virtual void keepStatusRow(bool on) { (void)on; }
    // Shows the output `back` rows up from the last row (0: as it is); gives the rows back
    // actually shown, limited by what was kept.
    virtual int lookBack(int back) { (void)back; return 0; }

protected:
    ~Console() = default;  // never owned through this interface
};

}  // namespace korventa::output
