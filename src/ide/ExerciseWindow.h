// Exercises in the environment: an exercise file opened from the file list (or named at start)
// shows its task in a window and puts the student's program in the editor, a file beside the
// exercise named after it, made from the exercise's starter program the first time. Проверить
// (F8) checks the editor's text against the exercise's visible tests, each run in a child
// process as the command line's check runs them, and shows the report; from a test of the
// report a run of the program starts with the test's query typed on its query line.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exercise/Check.h"
#include "exercise/Exercise.h"
#include "ide/Editor.h"
#include "platform/Devices.h"
#include "platform/Keyboard.h"
#include "screen/Screen.h"
#include "screen/Windows.h"

namespace korventa::ide {

// The exercise open in the environment.
struct ExerciseSession {
    exercise::Exercise ex;
    std::string programName;  // the student's program, as the editor shows it (CP866)
    bool english = false;     // the task shown in English (when the exercise has it)
    // What each test expects, made on the first check (the model's outcomes among them).
    bool expectedKnown = false;
    std::vector<exercise::Outcome> expected;
};

// The task in a window over the screen until Esc: Up, Down, PgUp, PgDn, Home and End scroll
// it, Tab turns to the other language. True when it was left with F1, for the help's contents.
bool showTask(screen::Windows& win, screen::Screen& scr, platform::Keyboard& kbd,
              ExerciseSession& session);

// What the student chose in the report.
struct ReportChoice {
    int test = -1;      // Enter on a test: a run with its query typed (index into the tests)
    int32_t line = -1;  // Enter on the program's load fault: the editor at this line (from 0)
};

// The report of a check: the summary, then each test run with its verdict and what differs;
// Up, Down, PgUp, PgDn, Home and End choose a test, Enter takes it, Esc goes back.
ReportChoice showReport(screen::Windows& win, screen::Screen& scr, platform::Keyboard& kbd,
                        const exercise::Exercise& ex, const exercise::CheckReport& report,
                        int hiddenLeft);

// The environment's exercise: opened by the editor's load, its task shown and its program
// checked.
class ExerciseDesk {
public:
    ExerciseDesk(screen::Windows& windows, screen::Screen& screen, platform::Keyboard& keyboard)
        : win_(windows), scr_(screen), kbd_(keyboard) {}

    bool isOpen() const { return session_ != nullptr; }
    ExerciseSession* session() const { return session_.get(); }

    // The editor's load of the file its name names: an exercise file opens here (its program
    // loaded into the editor, then its task shown); anything else is left to the load.
    ExerciseLoad open(Editor& ed);

    // The task window, when an exercise is open; its F1 calls `helpContents`.
    void showTask();
    std::function<void()> helpContents;

    // Checks `program` (CP866 lines) against the visible tests, a box up while the tests run
    // (Esc abandons them), and shows the report. Without an exercise it does nothing.
    ReportChoice check(const std::vector<std::string>& program);

    // What a check of this exercise does not run: its hidden tests.
    int hiddenTests() const;

    // Told of each check's report before it is shown (the browser's page keeps the last one).
    std::function<void(const exercise::Exercise&, const exercise::CheckReport&)> checked;

private:
    screen::Windows& win_;
    screen::Screen& scr_;
    platform::Keyboard& kbd_;
    std::unique_ptr<ExerciseSession> session_;
    bool opening_ = false;  // the exercise's own program is being loaded
};

// Keys typed ahead of the keyboard: `text` (CP866) as if typed, then the keyboard's own keys.
// A run's query line takes them, so that it starts with a test's query on it. A running
// program polls only when the keyboard's own keys arrive, so these wait for the query line;
// a key pressed while the program's text loads is read by that poll in the place of the
// first of them, as it would have been had the user typed them all.
class TypedAhead final : public platform::KeySource {
public:
    TypedAhead(platform::KeySource* keyboard, std::string_view text);
    platform::KeyCode waitKey() override;
    bool keyWaiting() override;
    const std::atomic<uint32_t>& asyncKeys() const override;

private:
    platform::KeySource* keyboard_;
    std::vector<platform::KeyCode> keys_;
    size_t next_ = 0;
    std::atomic<uint32_t> none_{0};
};

}  // namespace korventa::ide
