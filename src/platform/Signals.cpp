/*
 * Builds one list of process-ending signals, and installs or removes a handler across it.
 * Installing records each earlier action in the caller's SavedSignals; restoring walks the same
 * list and puts back only what was marked installed. The caller must keep that record alive and
 * unchanged between the two.
 */
#include "platform/Signals.h"

#include <array>
#include <cstddef>

namespace korventa::platform {

namespace {

// Those of signal(7) whose default action is to terminate or to dump core.
constexpr int kFixed[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGFPE,
    SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ,
    SIGVTALRM, SIGPROF, SIGIO, SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

struct List {
    std::array<int, NSIG> signals{};
    size_t size = 0;
    List() {
        for (int sig : kFixed) signals[size++] = sig;
        // SIGRTMIN is a call: the C library keeps the first few for itself.
        for (int sig = SIGRTMIN; sig <= SIGRTMAX && size < signals.size(); ++sig)
            signals[size++] = sig;
    }
};

}  // namespace

std::span<const int> endingSignals() {
    static const List list;
    return {list.signals.data(), list.size};
}

bool isFaultSignal(int sig) {
    switch (sig) {
    case SIGILL:
    case SIGTRAP:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGSEGV:
    case SIGSYS: return true;
    default: return false;
    }
}

void installEndingSignals(void (*handler)(int), SavedSignals& saved) {
    struct sigaction sa{};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (int sig : endingSignals()) sigaddset(&sa.sa_mask, sig);
    for (int sig : endingSignals()) {
        struct sigaction old{};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        // With SA_SIGINFO set the action holds sa_sigaction instead, so sa_handler says nothing
        // then.
        const bool ignored = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
        if (ignored && !isFaultSignal(sig)) continue;
        // Marked only on success, so a refused signal is left alone on restore. Installing twice
        // into one record would save our own handler as the earlier action.
        saved.installed[sig] = ::sigaction(sig, &sa, &saved.action[sig]) == 0;
    }
}

void restoreEndingSignals(SavedSignals& saved) {
    for (int sig : endingSignals()) {
        if (!saved.installed[sig]) continue;
        ::sigaction(sig, &saved.action[sig], nullptr);
        // A second restore then changes nothing.
        saved.installed[sig] = false;
    }
}

}  // namespace korventa::platform
