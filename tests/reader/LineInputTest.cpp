// The keyboard line at the prompt: editing inside the typed line, the recall of earlier lines
// with Up and Down, and the echo of plain typing, which --run sends to standard output as is.
#include <gtest/gtest.h>

#include "../support/TestInterpreter.h"
#include "platform/Headless.h"

namespace korventa {
namespace {

using platform::cp866ToUtf8;

struct LineInput : ::testing::Test {
    testing::TestInterpreter t;
    platform::ScriptedKeys keys;
    LineInput() {
        t.keyboard.setSource(&keys);
        t.in->remindDot = false;
        t.screen.clearWindow();
    }
    // The lines the keys deliver, one per Enter.
    std::vector<std::string> type(const std::string& script) {
        EXPECT_TRUE(keys.reset(script)) << keys.error();
        std::vector<std::string> lines;
        while (keys.remaining() > 0) lines.push_back(cp866ToUtf8(t.in->readKeyboardLine()));
        return lines;
    }
    std::string row(int r) const {
        std::string s;
        for (int c = 1; c <= 80; ++c) s += static_cast<char>(screen::cellChar(t.screen.cell(r, c)));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return cp866ToUtf8(s);
    }
};

TEST_F(LineInput, EditingInsideTheLineDeliversWhatIsShown) {
    struct Case {
        const char* keys;
        const char* line;
    };
    const Case cases[] = {
        {"abc<Left><Left>X<Enter>", "aXbc"},
        {"abc<Home>Z<End>!<Enter>", "Zabc!"},
        {"abcd<Left><Left><Backspace><Del><Enter>", "ad"},
        {"ab<Home><Backspace><Left><Enter>", "ab"},          // nothing left of the line's start
        {"ab<Right><Del><Enter>", "ab"},                     // nor right of its end
        {"отец(X)<Left><Backspace>_<Enter>", "отец(_)"},
        {"ab<Left><Enter>", "ab"},                           // Enter takes the whole line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        t.screen.clearWindow();
        EXPECT_EQ(type(c.keys), std::vector<std::string>{c.line});
        EXPECT_EQ(row(1), c.line);  // the screen shows the line as delivered
    }
}

TEST_F(LineInput, UpAndDownRecallEarlierLinesAndTheOneBeingTyped) {
    EXPECT_EQ(type("first(1).<Enter>second.<Enter>second.<Enter>"),
              (std::vector<std::string>{"first(1).", "second.", "second."}));
    EXPECT_EQ(t.in->runHistory.size(), 2u);  // a line typed twice in a row is kept once
    t.screen.clearWindow();
    t.screen.gotoXY(1, 1);
    EXPECT_EQ(type("<Up><Up><Up><Enter>"), std::vector<std::string>{"first(1)."});
    EXPECT_EQ(row(1), "first(1).");
    t.screen.clearWindow();
    t.screen.gotoXY(1, 1);
    // Back down past the newest: the half-typed line comes back, shorter lines leave no rest.
    EXPECT_EQ(type("ty<Up><Up><Down><Down>pe<Enter>"), std::vector<std::string>{"type"});
    EXPECT_EQ(row(1), "type");
}

// Typing and Backspace at the end echo as a plain console line: standard output under --run
// gets the same bytes as ever.
TEST_F(LineInput, PlainTypingEchoesTheSameBytes) {
    t.sink.text.clear();
    EXPECT_EQ(type("ab<Backspace>c<Enter>"), std::vector<std::string>{"ac"});
    EXPECT_EQ(t.sink.text, "ab\b \bc\r\n");
}

// A line longer than the screen's row: Home and editing go back across the wrap.
TEST_F(LineInput, EditingAcrossAWrappedRow) {
    const std::string longText(85, 'x');
    EXPECT_EQ(type(longText + "<Home>A<End><Backspace><Backspace>B<Enter>"),
              std::vector<std::string>{"A" + std::string(83, 'x') + "B"});
    EXPECT_EQ(row(1), "A" + std::string(79, 'x'));
    EXPECT_EQ(row(2), std::string(4, 'x') + "B");
}

}  // namespace
}  // namespace korventa
