// The tracer: one line per port of a goal, with its call level, and a wait for a key; spy
// points restrict it to chosen functors.
#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

namespace {

// Writes a line for a goal at one of its ports, then waits for a key that can switch tracing off,
// clear the window or show the free memory. The built-ins further down edit spyPoints and
// spyCount, which filter those lines, and the tracing flag. The texts here are indexed by the port
// constants, so their order must stay call, exit, redo, fail.
const char* const kPortText[4] = {"ВЫЗ ", "ВЫХ ", "ПОВТ", "НЕУД"};

}  // namespace

void Interpreter::tracePort(Node* goal, int port, Frame* frame) {
    int L = frame->level;
    goal = deref(goal);
    // With no spy points every goal is shown; otherwise its functor or atom must be the same Atom
    // object as a stored one.
    if (spyCount > 0) {
        Atom* f = isStructKind(goal->kind) ? goal->functor
                  : goal->kind == NK_ATOM  ? goal->atom
                                           : nullptr;
        bool spied = false;
        for (int i = 0; i < spyCount; ++i)
            if (spyPoints[i] == f) spied = true;
        if (!spied) return;
    }
    // Two columns per level, kept between 1 and 20: level 1 gives 0, raised to 1, level 4 gives 6,
    // and level 11 or deeper gives 20.
    int w = L <= 10 ? 2 * (L - 1) : 20;
    if (w < 1) w = 1;
    scr.write(std::string(static_cast<size_t>(w), ' '));
    std::string level = "(";
    level += std::to_string(L);
    level += ')';
    scr.write(level);
    scr.write(cp(kPortText[port]));
    scr.write(": ");
    Frame* savedDisplay = displayFrame;
    displayFrame = frame;
    int16_t savedError = errorCode;
    // A pending error would make showTerm write nothing. It is restored below unless the write
    // raised an error of its own, which then stands.
    if (errorCode > 0) errorCode = 0;
    showTerm(goal);
    if (errorCode <= 0) errorCode = savedError;
    displayFrame = savedDisplay;
    scr.writeAt(cp(" * Н)ЕТРАС  Ч)ИСТ  П)АМЯТЬ  <ПС> * "), 1, 23, 0x70);
    scr.flushSink();
    uint8_t k = kbd.readKey();
    // A zero is followed by a second code, read here so that it does not answer the next port's
    // prompt.
    if (k == 0) {
        kbd.readKey();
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
