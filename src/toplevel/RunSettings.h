// How a run object is set up by its owner: the text it reads, the devices it draws on, its
// memory model and limits, and the test and check settings. Every owner of a run (the command
// line, the environment, the browser, the exercise checker, the program check, the tests and
// the fuzzers) fills one RunSettings and hands it to configureRun, so that the set-ups differ
// only in what they say here. What a run starts with is its RunMode, given to every run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "term/Store.h"

namespace korventa::graphics {
class GraphicsDevice;
}
namespace korventa::reader {
class LineSource;
class TokenWatch;
}  // namespace korventa::reader

namespace korventa {

class Interpreter;

// What a run starts in: the menu's Run or Debug, one answer at a time or all, and the comment
// markers in force.
struct RunMode {
    bool trace = false;         // the tracer shows every port from the first goal (Debug)
    bool allSolutions = false;  // a query's answers are all given at once, not one per ";"
    // The comment markers as the options' digit 0..7 gives them: bit 0 reads a line beginning
    // with '&' as text, bit 1 one with '@', bit 2 one with '$' (else each makes a comment).
    uint8_t markers = 0;
};

// The markers of an options digit '0'..'7'; any other character is 0, as the menu's default.
constexpr uint8_t markersOfDigit(char digit) {
    return digit >= '0' && digit <= '7' ? static_cast<uint8_t>(digit - '0') : 0;
}

struct RunSettings {
    reader::LineSource* text = nullptr;             // the program text a run reads
    graphics::GraphicsDevice* graphics = nullptr;  // nil: a device of the run's own, shown nowhere
    term::MemoryModel model = term::MemoryModel::Small;
    size_t heapBytes = 0;  // the store's byte budget; 0 leaves the default
    // The machine stack the run may use: its lowest address where the thread knows it, else
    // this many bytes below the caller (0: not watched beyond what was set before).
    const void* stackBottom = nullptr;
    size_t stackAvailable = 0;
    uint64_t stopAfter = 0;        // test setting: F10 after this many unifications (0: never)
    bool literal = false;          // test setting: every goal and head copied, no short cuts
    bool suggestNames = false;     // error 115's report names the predicates near the goal's
    bool fileAccess = true;        // programs may open files
    std::string fileFolder;        // when not empty, the one folder a program's files are in
    // Where the lines typed at the prompt are kept: nil for the run's own list; the
    // environment's keeps those of the whole session.
    std::vector<std::string>* queryHistory = nullptr;
    bool keyBeginsNextQuery = false;  // a printable key accepting an answer begins the next query
    bool hintOnScreen = false;        // the hint after a small-model limit goes on the screen
    reader::TokenWatch* tokenWatch = nullptr;  // told of every token read; nil: nothing watches
};

// Applies the settings to a run object that has not run yet, or to one between two runs (a
// memory model is changed only when it differs from the one in force).
void configureRun(Interpreter& in, const RunSettings& settings);

}  // namespace korventa
