// The whole environment on the headless screen, in a scratch directory: start it on a file
// with a key script, and look at the screens it showed while it waited for keys.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IdeSupport.h"
#include "ide/App.h"
#include "ide/Rescue.h"
#include "platform/Headless.h"
#include "platform/Keyboard.h"
#include "screen/Screen.h"

namespace korventa::ide::test {

class EnvironmentTest : public ::testing::Test {
protected:
    EnvironmentTest() : kbd(&keys) {
        scr.setSoundDevice(&sound);
        freshEnvironment();
        keys.onWait = [this](size_t) {
            seen.push_back(screenText(scr));
            cells.emplace_back(scr.data(), scr.data() + 80 * 25);
        };
        keys.onOverrun = [this] {
            if (env->ended == EndReason::None) {
                env->ended = EndReason::Quit;
                scriptRanOut = true;
            }
        };
    }
    ~EnvironmentTest() override { rescue::watch(nullptr); }

    // A new environment on the same screen and keys, for the next case of a table.
    void freshEnvironment() {
        // Tests run on the main thread's stack: a run gets a modest part of it.
        env = std::make_unique<Environment>(scr, kbd, size_t(4) << 20);
        env->bannerDelayMs = 0;
        // The help viewer would find the help file the build ships: here there is none.
        env->helpViewer = {};
    }

    // Starts the environment on `file` (UTF-8; empty for none) and types the script. The
    // program ends by itself, or when the script has run out (scriptRanOut).
    void start(const std::string& file, const std::string& script) {
        keys.reset(script);
        env->startUp(cp(file));
        env->mainLoop();
    }
    // More keys for a program that is still on (after a start that ran out of keys).
    void resume(const std::string& script) {
        keys.reset(script);
        env->ended = EndReason::None;
        env->nextCommand = 2;  // back into the editor, as the script left it
        env->skipMenu = true;
        scriptRanOut = false;
        env->mainLoop();
    }

    // True when some screen shown while waiting for a key held the text.
    bool shown(const std::string& utf8) const {
        for (const auto& s : seen)
            if (s.find(utf8) != std::string::npos) return true;
        return false;
    }
    // The index of the first such screen, -1 for none.
    int indexWith(const std::string& utf8) const {
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].find(utf8) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    std::string screenWith(const std::string& utf8) const {
        const int i = indexWith(utf8);
        return i < 0 ? std::string() : seen[static_cast<size_t>(i)];
    }
    std::string line(int i) const { return utf(env->buffer.lines[static_cast<size_t>(i)]); }
    std::string title() const { return rowText(scr, 1); }

    ScratchDir dir;
    screen::Screen scr;
    PacedKeys keys;
    platform::Keyboard kbd;
    platform::RecordedSound sound;
    std::unique_ptr<Environment> env;
    std::vector<std::string> seen;            // each screen at a key wait, as text
    std::vector<std::vector<uint16_t>> cells;  // the same screens, cell by cell
    bool scriptRanOut = false;
};

}  // namespace korventa::ide::test
