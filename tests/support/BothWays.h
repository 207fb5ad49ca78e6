// A program run on the short cuts and on the literal copies, for the tests that hold the two in
// agreement: what the screen shows (answers, inference counts, error reports) and the
// registries' counts noted at every text written (they are emptied when a run ends).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestInterpreter.h"

namespace korventa::testing {

struct Outcome {
    std::string screen;  // UTF-8
    std::string blocks;  // "permanent/temporary " at every text written
};

struct CountingSink : CollectSink {
    const term::Store* store = nullptr;
    std::string blocks;
    void consoleBytes(const char* data, size_t size) override {
        CollectSink::consoleBytes(data, size);
        blocks += std::to_string(store->permCount()) + "/" + std::to_string(store->tempCount());
        blocks += " ";
    }
};

// Runs `lines` (UTF-8) as the program text; every key the run asks for answers ';' (the next
// solution), `answers` times, then F10 ends it. `stopAfter`: the test setting's stop after so
// many unifications, 0 for none.
inline Outcome runProgram(const std::vector<std::string>& lines, bool literal,
                          uint64_t stopAfter = 0, size_t answers = 200) {
    TestInterpreter t;
    CountingSink sink;
    sink.store = &t.in->store;
    t.screen.setSink(&sink);
    t.buffer.lines.clear();
    for (const auto& l : lines) t.buffer.lines.push_back(platform::utf8ToCp866(l));
    t.in->fromEditor = true;
    t.in->literalMode = literal;
    t.in->setStopAfter(stopAfter);
    t.keys.keys = std::string(answers, ';');
    t.in->runTopLevel(RunMode{});
    return Outcome{platform::cp866ToUtf8(sink.text), sink.blocks};
}

// A program run both ways, with a text the run is meant to reach, so that the case tests
// something: the screens and the registries' counts must come out the same.
struct Case {
    const char* name;
    std::vector<std::string> program;
    const char* mustShow;
};

inline void expectSameBothWays(const Case& c) {
    Outcome literal = runProgram(c.program, true);
    Outcome quick = runProgram(c.program, false);
    EXPECT_EQ(quick.screen, literal.screen) << c.name;
    EXPECT_EQ(quick.blocks, literal.blocks) << c.name;
    EXPECT_NE(literal.screen.find(c.mustShow), std::string::npos)
        << c.name << ": the run never showed \"" << c.mustShow << "\":\n" << literal.screen;
}

}  // namespace korventa::testing
