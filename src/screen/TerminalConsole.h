// The system's screen, keyboard and speaker on the controlling terminal, wired together: the
// terminal shows the screen model, delivers keys to the keyboard, follows console output and
// sounds the bell.
#pragma once
#include "platform/Keyboard.h"
#include "platform/Terminal.h"
#include "screen/Screen.h"

namespace korventa::screen {

struct TerminalConsole {
    Screen screen;
    platform::Keyboard keyboard;
    platform::Terminal terminal;

    // False, with the reason in terminal.error(), when there is no terminal to take.
    bool start() {
        if (!terminal.start()) return false;
        terminal.setFrameSource(&screen);
        keyboard.setSource(&terminal);
        screen.setSink(&terminal);
        screen.setSoundDevice(&terminal);
        return true;
    }
    void stop() {
        terminal.stop();
        keyboard.setSource(nullptr);
        screen.setSink(nullptr);
        screen.setSoundDevice(nullptr);
    }
    ~TerminalConsole() { stop(); }
};

}  // namespace korventa::screen
