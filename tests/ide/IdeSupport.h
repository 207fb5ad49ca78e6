// What the environment's tests share: keys typed one at a time by a patient user, a scratch
// directory to work in, files read and written as bytes, and screen rows as UTF-8 text.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/Cp866.h"
#include "platform/Devices.h"
#include "platform/Headless.h"
#include "screen/Screen.h"

namespace korventa::ide::test {

inline std::string cp(const std::string& utf8) { return platform::utf8ToCp866(utf8); }
inline std::string utf(const std::string& cp866) { return platform::cp866ToUtf8(cp866); }

// Keys from a script, handed out one by one: none is ever "waiting", so a message box that
// discards waiting keys leaves the rest of the script alone, as a user reading the box would.
// Before each key it lets the test look at the screen.
class PacedKeys final : public platform::KeySource {
public:
    platform::ScriptedKeys script;
    std::function<void(size_t served)> onWait;
    // Called at each read past the script's end, which then gets Esc and F10 by turns: enough
    // to close any dialog, leave a run and leave the editor, so a loop can be stopped.
    std::function<void()> onOverrun;
    size_t served = 0;

    void reset(const std::string& keys) {
        ASSERT_TRUE(script.reset(keys)) << script.error();
        served = 0;
    }
    platform::KeyCode waitKey() override {
        if (onWait) onWait(served);
        ++served;
        if (script.remaining() == 0) {
            if (onOverrun) onOverrun();
            // A program that never stops reading is a failure, not a hang.
            if (script.overruns() > 1000) std::abort();
            return script.overruns() % 2 == 0 ? script.waitKey() : (script.waitKey(), platform::KeyCode(0x4400));
        }
        return script.waitKey();
    }
    bool keyWaiting() override { return false; }
    const std::atomic<uint32_t>& asyncKeys() const override { return none_; }

private:
    std::atomic<uint32_t> none_{0};
};

// A fresh directory made current for the test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/korventa-ide-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made ? made : "/tmp";
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_, old_;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Screen text (UTF-8) of columns x1..x2 of one row.
inline std::string rowText(const screen::Screen& s, int row, int x1 = 1, int x2 = 80) {
    std::string t = platform::dumpText(s.data(), x1, row, x2, row);
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

// The whole screen's text, for "does it show" checks.
inline std::string screenText(const screen::Screen& s) {
    return platform::dumpText(s.data(), 1, 1, 80, 25);
}

}  // namespace korventa::ide::test
