// Output and errors: the term writer and the output channels (output/Writer.cpp), the error
// code and its report (output/Errors.cpp), and the tracer (output/Tracer.cpp). This header
// holds what the module exports and its part of the run's state.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "term/Atoms.h"
#include "term/Node.h"

namespace korventa::output {

// Tracer ports.
constexpr int kPortCall = 0, kPortExit = 1, kPortRedo = 2, kPortFail = 3;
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
};

}  // namespace korventa::output
