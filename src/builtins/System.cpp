// The stopwatch in hundredths of a second, random integers, ending a query, and the tracer's
// switches.
#include <chrono>
#include <ctime>

#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

namespace {

constexpr int32_t kHundredthsPerDay = 8640000;

// The local time of day in hundredths of a second.
int32_t timeOfDay() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    auto hundredths = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
           static_cast<int32_t>(hundredths);
}

}  // namespace

void builtins::BuiltinState::startRun() {
    random.seed(static_cast<uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        std::chrono::system_clock::now().time_since_epoch().count()));
}

void Interpreter::biSetTime(Activation&) {
    int32_t t = timeOfDay();
    timerStart = t;
    timerToMidnight = kHundredthsPerDay - t;
}

void Interpreter::biGetTime(Activation&) {
    if (goalArg1->kind != NK_VAR) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    int32_t t = timeOfDay();
    int32_t e = t >= timerStart ? t - timerStart : t + timerToMidnight;
    Node* n = newReal(e);
    if (hasError()) return;
    successFlag = unify(goalArg1, n);
}

void Interpreter::biRandom(Activation&) {
    if (goalArg1->kind != NK_VAR) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    std::uniform_int_distribution<int> dist(0, 32759);
    successFlag = deliverInt(goalArg1, dist(random));
}

// stop and quit: the query ends here.
void Interpreter::biStop(Activation&) { errorCode = kStopQueryDone; }

}  // namespace korventa
