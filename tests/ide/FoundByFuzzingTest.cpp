// Faults the environment's fuzz target found, each as the few keys that showed it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "EditorFixture.h"

namespace korventa::ide::test {
namespace {

// Some of these faults hung the editor inside one key: the test binary then ends with a
// message instead of waiting for the test's time limit.
class Watchdog {
public:
    explicit Watchdog(const char* what) : thread_([this, what] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!done_.wait_for(lock, std::chrono::seconds(30), [this] { return finished_; })) {
            std::fprintf(stderr, "hung: %s\n", what);
            std::abort();
        }
    }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// A loaded line longer than editing makes them: Ctrl-Right stopped at the editing limit inside
// the word and looked for the word's end for ever.
TEST_F(EditorTest, CtrlRightLeavesALineLongerThanTheCursorGoes) {
    Watchdog watchdog("Ctrl-Right on a long line");
    open({std::string(200, 'x'), "  next"});
    press("<C-Right>");
    EXPECT_EQ(ed.cursorLine(), 1);
    EXPECT_EQ(ed.cursorCol, 2);
    // On the last line there is nowhere to go: the cursor stays at the limit.
    open({std::string(200, 'x')});
    press("<C-Right>");
    EXPECT_EQ(ed.cursorLine(), 0);
    EXPECT_EQ(ed.cursorCol, 150);
}

}  // namespace
}  // namespace korventa::ide::test
