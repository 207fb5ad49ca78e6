// The tracer: one line per port of a goal, with its call level, and a wait for a key; spy
// points restrict it to chosen functors.
#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

namespace {

const char* const kPortText[4] = {"ВЫЗ ", "ВЫХ ", "ПОВТ", "НЕУД"};
constexpr int kTraceIndentLevels = 11;  // the deepest level that is indented further

}  // namespace

void Interpreter::tracePort(Node* goal, int port, Frame* frame) {
    if (recording) recordPort(goal, port, frame);
    if (!tracing || port == kPortCommit) return;
    const uint64_t L = frame->level;
    goal = deref(goal);
    if (spyCount > 0) {
        Atom* f = isStructKind(goal->kind) ? goal->functor
                  : goal->kind == NK_ATOM  ? goal->atom
                                           : nullptr;
        bool spied = false;
        for (int i = 0; i < spyCount; ++i)
            if (spyPoints[i] == f) spied = true;
        if (!spied) return;
    }
    // Two blanks a level, one for the first, so that each level stands as far in from the
    // one above it; from level 11 on the goals stand at the same place.
    const size_t w = 2 * static_cast<size_t>(L < kTraceIndentLevels ? (L ? L : 1) : kTraceIndentLevels) - 1;
    scr.write(std::string(w, ' '));
    std::string level = "(";
    level += std::to_string(L);
    level += ')';
    scr.write(level);
    scr.write(cp(kPortText[port]));
    scr.write(": ");
    Frame* savedDisplay = displayFrame;
    displayFrame = frame;
    int16_t savedError = errorCode;
    if (hasError()) errorCode = 0;
    if (isStructKind(goal->kind) && !goal->args && goal->functor != dotAtom) {
        // A goal without arguments reads as its name, as the program wrote it.
        const bool quote = !goal->functor->startsWithLetter();
        if (quote) scr.write("'");
        scr.write(goal->functor->name);
        if (quote) scr.write("'");
    } else {
        showTerm(goal);
    }
    if (!hasError()) errorCode = savedError;
    displayFrame = savedDisplay;
    // The status line stays in its row whatever the trace lines scrolled; the tracer's keys
    // stand over its middle.
    writeStatusLine();
    scr.writeAt(cp(" * Н)ЕТРАС  Ч)ИСТ  П)АМЯТЬ  <ПС> * "), 1, 23, 0x70);
    showTextForTrace();
    scr.flushSink();
    uint8_t k = kbd.readKey();
    uint8_t scan = k == 0 ? kbd.readKey() : 0;
    // F7 shows the search tree so far, at this goal, and the pause goes on.
    while (k == 0 && scan == platform::keyScan(kKeyF7) && treeViewer && searchTree) {
        showSearchTree(true);
        k = kbd.readKey();
        scan = k == 0 ? kbd.readKey() : 0;
    }
    if (k == 0) {
        // F10 ends the run, back in the editor, as the status line says.
        if (scan == platform::keyScan(kKeyF10)) {
            errorCode = kStopF10;
            successFlag = false;
        }
    } else if (k == 20) {  // Ctrl-T: the tracer off, as in a running query
        tracing = false;
    } else if (k == 3) {  // Ctrl-C: out of the system
        errorCode = kStopCtrlC;
        successFlag = false;
    } else if (k == 0x8D || k == 0xAD) {  // Н н
        tracing = false;
    } else if (k == 0x97 || k == 0xE7) {  // Ч ч
        scr.clearWindow();
        scr.write("\r\n");
    } else if (k == 0x8F || k == 0xAF) {  // П п
        scr.write("  " + std::to_string(freeMemory()));
    }
    scr.write("\r\n");
}

long Interpreter::freeMemory() const { return store.freeBytes(); }

void Interpreter::builtinTrace(int code, Activation&) {
    switch (code) {
    case kBiTrace:
        tracing = true;
        return;
    case kBiNoTrace:
        tracing = false;
        return;
    default:
        break;
    }
    Node* a = goalArg1;
    if (!a || a->kind != NK_ATOM) {
        errorCode = kErrSpyNotAtom;
        return;
    }
    int found = -1;
    for (int i = 0; i < spyCount; ++i)
        if (spyPoints[i] == a->atom) found = i;
    bool set = code == kBiSpyRu || code == kBiSpy;
    if (set) {
        if (found < 0) {
            // Tested only for a new atom, so spying a stored one again succeeds even when the
            // table is full.
            if (spyCount == kMaxSpyPoints) {
                errorCode = kErrTraceStack;
                return;
            }
            spyPoints[spyCount++] = a->atom;
        }
    } else if (found >= 0) {
        // Closes the gap, since the first spyCount entries must stay contiguous: removing index 1
        // of 4 moves entries 2 and 3 down.
        for (int i = found; i + 1 < spyCount; ++i) spyPoints[i] = spyPoints[i + 1];
        --spyCount;
    }
    for (int i = 0; i < spyCount; ++i) {
        scr.write(spyPoints[i]->name);
        scr.write("\r\n");
    }
    scr.write("********\r\n");
}

}  // namespace korventa
