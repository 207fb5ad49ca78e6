// Checking a program against an exercise: each test's query run on a fresh interpreter over the
// program's text, within a budget of unifications, its outcome (the answers, "Нет", an error,
// the text written) compared with what the test expects or with the model solution's outcome.
//
// Two layers: runTests gives the outcomes of a program's queries, in this process; judge turns
// outcomes into the report. checkProgram joins them, for callers that run the check in their
// own process (the environment, the browser); the command line runs each program in a child
// process of its own (exercise/Isolated.h) and judges what comes back.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exercise/Exercise.h"

namespace korventa::exercise {

// At most this many answers of a query are taken; a program that gives more is cut there.
constexpr size_t kMaxAnswers = 100;
// At most this many bytes of the text a query writes are kept.
constexpr size_t kMaxOutput = size_t(64) << 10;

// What one query came to.
struct Outcome {
    enum Kind : uint8_t {
        Answers,  // one answer or more (Да for a query without variables)
        No,       // no answer: "Нет"
        Error,    // an error ended the query
        Stopped,  // the keyboard input ran out while the query read it
        Budget,   // the budget of unifications ran out
        Time,     // the time ran out (a check in a child process only)
        Crash,    // the child process running the program ended otherwise
    } kind = No;
    std::vector<std::string> answers;  // each "X = a, Y = b", written as the top level writes
    bool answersCut = false;           // more than kMaxAnswers
    int error = 0;
    std::string output;                // what the query wrote, CP866, CR LF as written
    bool outputCut = false;            // more than kMaxOutput
    std::string crash;                 // Crash: how the process ended
};

// The program could not be read into the interpreter: the error that stopped its text.
struct LoadFault {
    bool failed = false;
    int error = 0;
    int line = 0;           // from 1, 0 when not known
    std::string lineText;   // CP866
    Outcome::Kind kind = Outcome::Error;  // or Budget, Time, Crash: an embedded query's end
};

struct RunSettings {
    // Where a program's files are: the folder it may reach (a path), empty for no file access.
    std::string fileFolder;
    // The store's byte budget of each run (error 111 past it); 0 leaves the default.
    size_t heapBytes = 0;
    // Called before every run (the program's load, each test): makes the folder afresh. A run
    // whose folder cannot be made ends as a crash.
    std::function<bool()> prepare;
    // A check in the caller's own process (the browser's): the counter of the keys the user
    // presses meanwhile, which a run polls as it polls its own keyboard, and what is asked
    // when it moves (the keys are the caller's to read): true stops the run as F10 stops it.
    const std::atomic<uint32_t>* keysPressed = nullptr;
    std::function<bool()> stopAsked;
};

// The outcome of a test's query run over `program` (CP866 lines), or of the program's text
// alone when `test` is nil (the load, whose fault `load` receives; it is also set when a test's
// run finds the program failing to load).
Outcome runOne(const std::vector<std::string>& program, const Exercise& ex, const Test* test,
               const RunSettings& settings, LoadFault& load);

// The outcomes of tests `from` onward (the tests not `wanted` are skipped, their outcomes left
// empty), each handed to `done` as it comes. First the program's text is loaded alone (its
// fault, or none, handed to `loaded`): when it fails, `load` tells why and no test is run.
void runTests(const std::vector<std::string>& program, const Exercise& ex,
              const std::vector<bool>& wanted, const RunSettings& settings, size_t from,
              LoadFault& load, const std::function<void(size_t, const Outcome&)>& done,
              const std::function<void(const LoadFault&)>& loaded = {});

// The verdict on one test.
struct TestResult {
    enum Verdict : uint8_t {
        Passed,
        WrongAnswers,  // some answers differ
        TooMany,       // all expected answers and more
        TooFew,        // some expected answers missing, none extra
        WrongOrder,    // the right answers in another order
        Unexpected,    // another kind of outcome than expected (answers for Нет, ...)
        WrongError,    // an error of another number
        WrongOutput,   // the text written differs
        Failed,        // an error, a budget or the time ran out, a crash: see `got`
        NotLoaded,     // the program's text did not load
        Skipped,       // not run (hidden tests in a student's own check)
    } verdict = Skipped;
    std::string name;
    int points = 0;     // given
    int maxPoints = 0;  // possible
    bool hidden = false;
    Outcome expected;   // the test's expectation as an outcome (the model's, or as written)
    Outcome got;
    // The first few differences, CP866: expected answers missing, answers not expected, or the
    // first differing lines of the text written.
    std::vector<std::string> missing, extra;
    int outputLine = 0;  // WrongOutput: the first differing line, from 1
};

struct CheckReport {
    std::string program;  // the program's name as the report shows it (UTF-8)
    LoadFault load;
    bool unreadable = false;  // the program file could not be read
    std::string unreadableWhy;  // UTF-8
    std::vector<TestResult> tests;
    int passed() const;
    int run() const;  // tests not skipped
    int points() const;
    int maxPoints() const;  // of the tests run
    bool allPassed() const { return !unreadable && passed() == run(); }
};

// The expected outcomes of the tests: as written, or from the model's outcomes (`model`, one a
// test, empty when the exercise has no model).
// `answersOf` gives the canonical form of an answer as written (see canonicalAnswer).
CheckReport judge(const Exercise& ex, const std::vector<Outcome>& expected, const LoadFault& load,
                  const std::vector<Outcome>& got, const std::vector<bool>& wanted);

// The expected outcome of each test: written answers made canonical (each run through the
// interpreter as a query "X = a, Y = b" so that they are written as the program's answers
// are), or taken from `model` where the test expects the model's.
std::vector<Outcome> expectations(const Exercise& ex, const std::vector<Outcome>& model);

// Which tests a check runs: all of them when grading, else the visible ones.
std::vector<bool> wantedTests(const Exercise& ex, bool grading);

// The whole check in this process: the model's outcomes, the program's, and the verdicts.
CheckReport checkProgram(const Exercise& ex, const std::vector<std::string>& program,
                         bool grading, const RunSettings& settings);

// The exercise's own check: its model solution must pass every test with written answers,
// load, and answer every test within the budget. Messages (CP866) for each fault; none when
// the exercise is sound.
std::vector<std::string> checkExercise(const Exercise& ex, const std::vector<Outcome>& model,
                                       const LoadFault& modelLoad);

// Texts of the report (CP866).
std::string verdictText(const TestResult& r, uint64_t budget, int seconds);
std::string outcomeText(const Outcome& o);

}  // namespace korventa::exercise
