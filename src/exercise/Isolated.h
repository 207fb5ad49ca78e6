// A program's tests run in a child process, so that nothing the program does (a crash, an
// endless loop, a flood of memory) stops the check of the others: the child has limits on its
// processor time, its memory and the wall-clock time of each test, its files are a fresh
// temporary folder (or none), and its outcomes come back through a pipe one test at a time.
// When a child dies, the test it was running gets the crash or the time as its outcome, and a
// new child goes on with the tests after it.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exercise/Check.h"

namespace korventa::exercise {

struct IsolatedRun {
    LoadFault load;
    std::vector<Outcome> outcomes;  // one a test; tests not wanted are left empty
    bool abandoned = false;         // `abandon` ended the check: the outcomes are not whole
};

// Asked now and then while a child runs (a few times a second): true ends the check at once,
// the child killed. The environment's Esc.
using AbandonCheck = std::function<bool()>;

// The outcomes of the program's (CP866 lines) wanted tests. Without processes of its own (the
// browser) the tests run in this process, and `abandon` is asked whenever `keysPressed` (the
// counter of the caller's keyboard) says a key arrived: a run it ends stops as F10 stops it.
IsolatedRun runIsolated(const std::vector<std::string>& program, const Exercise& ex,
                        const std::vector<bool>& wanted, const AbandonCheck& abandon = {},
                        const std::atomic<uint32_t>* keysPressed = nullptr);

// The working folder of a check: made empty in the system's temporary folder, filled with
// copies of the exercise's files, removed with everything in it when the check ends.
class WorkFolder {
public:
    explicit WorkFolder(const Exercise& ex);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& path() const { return path_; }  // empty when it could not be made
    // Empties the folder and copies the exercise's files into it again.
    bool refill();

private:
    const Exercise& ex_;
    std::string path_;
};

// Removes a folder and everything in it, following no links. False when something is left.
bool removeTree(const std::string& path);

}  // namespace korventa::exercise
