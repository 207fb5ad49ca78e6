// Output and errors: the term writer and the output channels (output/Writer.cpp), the error
// code and its report (output/Errors.cpp), and the tracer (output/Tracer.cpp). This header
// holds what the module exports and its part of the run's state.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "output/SearchTree.h"
#include "term/Atoms.h"
#include "term/Node.h"

namespace korventa::output {

// Tracer ports. The commit of a clause whose body is a lone cut calls nothing, so the tracer
// shows nothing for it; the search tree draws its cut.
constexpr int kPortCall = 0, kPortExit = 1, kPortRedo = 2, kPortFail = 3, kPortCommit = 4;
constexpr int kMaxSpyPoints = 10;  // predicates spied at once

// Where writeTerm writes: the console (through the screen's console output), the printer, or a
// file opened by tell.
struct OutputChannel {
    enum Kind : uint8_t { Console, Printer, File } kind = Console;  // where the text goes
    std::FILE* file = nullptr;  // File: the file tell opened
    bool failed = false;        // a write to it failed: closing it reports the error
    std::string printPath;      // the printer's text, kept until the output is closed
};

// The output module's part of the run's state.
struct OutputState {
    // Its share of a fresh run: no error, no frame to write through, no predicate spied. The
    // channels are closed by the run object, which owns the files.
    void startRun() {
        displayFrame = nullptr;
        spyCount = 0;
        errorCode = 0;
    }

    // ---- errors ------------------------------------------------------------------------------
    // The run's error (1 to 999), a stop (kStopQueryDone and above) or 0; see ErrorCodes.h.
    // Never negative: whoever finds an error or a stop sets it and returns, and every caller
    // returns at once when hasError() says so.
    int16_t errorCode = 0;
    bool hasError() const { return errorCode > 0; }  // an error or a stop: what runs ends
    bool errorShown = false;  // the error in errorCode was reported where it occurred
    // The report of error 115 names the defined predicates and built-ins near the undefined
    // goal's name (the environment's warnings, --warnings).
    bool suggestNames = false;
    std::string undefinedName;  // the functor of the goal error 115 was raised for
    int undefinedArity = 0;

    // ---- writer and channels -------------------------------------------------------------------
    term::Frame* displayFrame = nullptr;  // the frame a written term's clause variables read
    std::string outputName = "user";      // the current output stream's name, as told
    std::string inputName = "user";       // the current input stream's name, as seen
    OutputChannel output;                 // the current output stream
    uint32_t writeBudget = 0;             // nodes a write may still walk (cyclic terms end)

    // ---- tracer ------------------------------------------------------------------------------
    // tracing, the tracer on: in the solver's `trap` (EngineState).
    term::Atom* spyPoints[kMaxSpyPoints] = {};      // predicates whose ports are shown
    int spyCount = 0;                               // spyPoints in use

    // ---- the search tree (output/SearchTreePorts.cpp) -------------------------------------------
    // The tree each query builds, the caller's, and kept by it past the run; nil: none is built
    // and the solver's ports cost what they always did. `recording` (in `trap`) is set for a
    // query while it grows.
    SearchTree* searchTree = nullptr;
    SearchTreeViewer* treeViewer = nullptr;  // the window F7 opens; nil: F7 does nothing
    std::function<void(const SearchTree&)> treeDone;  // after each query at the top
    // The names each clause's variables were written with, kept as the clause is stored, by its
    // body's goals: a goal's variables are shown by those names.
    struct TreeGoalNames {
        uint32_t names;   // in treeNamePool
        uint32_t record;  // the clause's record (0: a query's goal), and when it was added
        uint64_t born;
    };
    std::unordered_map<const term::Node*, TreeGoalNames> treeGoalNames;
    std::vector<std::vector<std::string>> treeNamePool;
    // Run-time variables by the name of the clause variable they were made for, this query.
    std::unordered_map<const term::Node*, std::string> treeVarNames;
    std::vector<term::Node*> treeQueryGoals;  // the query's goals among treeGoalNames
    int treeQueries = 0;                      // queries running: 2 and more with a consult's
};

}  // namespace korventa::output
