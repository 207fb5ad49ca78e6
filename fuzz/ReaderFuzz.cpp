// The clause reader on any text: every line of the input is read as program text, one
// clause after another, without solving anything.
#include <cstddef>
#include <cstdint>

#include "FuzzInterpreter.h"

// Splits the input at newlines into the shared interpreter's buffer, then has readClause take at
// most 200 clauses from it. Each turn marks the store first, so that a clause is either promoted
// and added or released back to that mark. The store is reset at the end because the next input
// meets the same interpreter.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korventa;
    testing::TestInterpreter& t = fuzzing::shared();
    Interpreter& in = *t.in;
    RunSettings settings;
    settings.text = &t.buffer;
    settings.stackAvailable = size_t(6) << 20;
    settings.fileAccess = false;
    configureRun(in, settings);
    in.resetRun(RunMode{});
    // Starting with one empty line keeps back() and the first line read valid for empty input.
    t.buffer.lines.assign(1, std::string());
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') t.buffer.lines.emplace_back();
        else t.buffer.lines.back().push_back(static_cast<char>(data[i]));
    }
    in.fromEditor = true;
    in.nextLineIndex = 0;
    in.endOfText = false;
    for (int clauses = 0; clauses < 200 && !in.endOfText; ++clauses) {
        in.store.readingClauses = true;
        in.store.setPermanent(false);
        uint32_t mark = in.store.storeMark();
        if (in.pendingTextStart > 0) {
            in.clauseFirstLine = in.pendingText;
            in.pendingTextStart = 0;
        } else {
            // The index advances before the test: a single line gives 1 > 0, so endOfText is set
            // before that line's clause is read.
            in.clauseFirstLine = t.buffer.lines[static_cast<size_t>(in.nextLineIndex++)];
            if (in.nextLineIndex > t.buffer.lastLine()) in.endOfText = true;
        }
        in.firstLineTaken = false;
        term::Node* head = in.readClause();
        if (head && !in.isQuery && !in.hasError()) {
            in.store.promoteSince(mark);
            in.addClause(head, head->link, true);  // the reader links the body to the head
        } else {
            // Queries, too, are dropped here unsolved.
            in.store.releaseTo(mark);
        }
        in.readPastEnd = false;
    }
    in.store.setPermanent(true);
    in.store.resetAll();
    return 0;
}
