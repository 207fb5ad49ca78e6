// The run's console on the environment's text screen: the interpreter's window, cursor and
// output are the screen's own, so that what a run wrote stays on the screen the environment
// shows after it.
#pragma once
#include "output/Console.h"
#include "screen/Screen.h"

namespace korventa::screen {

static_assert(output::kConsoleCols == kCols && output::kConsoleRows == kRows,
              "the run's console is the whole text screen");

class ScreenConsole final : public output::Console {
public:
    explicit ScreenConsole(Screen& screen) : screen_(screen) {}

    void write(std::string_view text) override { screen_.write(text); }
    void writeAt(std::string_view text, int row, int col, uint8_t attr) override {
        screen_.writeAt(text, row, col, attr);
    }
    void fillAt(int count, uint8_t ch, int row, int col, uint8_t attr) override {
        screen_.fillAt(count, ch, row, col, attr);
    }
    void gotoXY(int x, int y) override { screen_.gotoXY(x, y); }
    int whereX() const override { return screen_.whereX(); }
    int whereY() const override { return screen_.whereY(); }
    int winLeft() const override { return screen_.winLeft(); }
    int winRight() const override { return screen_.winRight(); }
    void setWindow(int x1, int y1, int x2, int y2) override { screen_.setWindow(x1, y1, x2, y2); }
    void clearWindow() override { screen_.clearWindow(); }
    void flushSink() override { screen_.flushSink(); }
    void keepStatusRow(bool on) override { screen_.keepStatusRow(on); }
    int lookBack(int back) override { return screen_.lookBack(back); }

private:
    Screen& screen_;
};

}  // namespace korventa::screen
