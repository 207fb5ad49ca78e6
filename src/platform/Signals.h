// The signals that end the program, for the handlers that put the terminal back and keep the
// changed program text before the program goes.
#pragma once
#include <signal.h>

#include <span>

namespace korventa::platform {

// Every signal whose default action ends the process, the real-time ones included: SIGKILL
// and SIGSTOP aside, which no handler can see. The list is made on the first call, which must
// come from ordinary code before any handler can run.
std::span<const int> endingSignals();

// A fault of the program's own code or an abort: it ends the program even when ignored, so its
// handler is installed whatever the disposition the program was started with.
bool isFaultSignal(int sig);

// What the program found for each ending signal before it put its handler there.
struct SavedSignals {
    struct sigaction action[NSIG];  // by signal number
    bool installed[NSIG] = {};      // our handler is there, and action holds the earlier one
};

// Installs `handler` for every ending signal, keeping what was there for restoreEndingSignals.
// A signal that the program was started with ignored (nohup, a parent that ignores SIGPIPE)
// stays ignored: it ends nothing. While a handler runs, every other ending signal waits, so
// two of them never keep the text at once.
void installEndingSignals(void (*handler)(int), SavedSignals& saved);
void restoreEndingSignals(SavedSignals& saved);

}  // namespace korventa::platform
