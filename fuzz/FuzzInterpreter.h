// One interpreter kept for a whole fuzzing session: each input is a fresh run on it, with
// keys from the input and the test setting that stops a run after a fixed number of
// unifications, so that no input can hang the fuzzer.
#pragma once
#include <string>

#include "../tests/support/TestInterpreter.h"

namespace korventa::fuzzing {

inline testing::TestInterpreter& shared() {
    static testing::TestInterpreter t;
    return t;
}

// A run of the top level over `program` (CP866 lines), the keys typed after it, at most
// `unifications` unifications.
inline void runProgram(const std::string& program, const std::string& keys, uint64_t unifications) {
    testing::TestInterpreter& t = shared();
    t.buffer.lines.clear();
    std::string line;
    for (char c : program) {
        if (c == '\n') {
            t.buffer.lines.push_back(line);
            line.clear();
        } else if (t.buffer.lines.size() < ide::kMaxEditorLines) {
            line.push_back(c);
        }
    }
    t.buffer.lines.push_back(line);
    if (t.buffer.lines.size() > static_cast<size_t>(ide::kMaxEditorLines))
        t.buffer.lines.resize(ide::kMaxEditorLines);
    t.keys.keys = keys;
    t.sink.text.clear();
    RunSettings settings;
    settings.text = &t.buffer;
    settings.stackAvailable = size_t(6) << 20;
    settings.stopAfter = unifications;
    settings.fileAccess = false;
    configureRun(*t.in, settings);
    t.in->runTopLevel(RunMode{});
}

}  // namespace korventa::fuzzing
