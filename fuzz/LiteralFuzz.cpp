// The short cuts against the literal path: each input is one program run twice, in two fresh
// interpreters, once as usual and once with every goal and head copied before it is matched
// and every expression evaluated node by node. The screens (answers, inference counts, error
// reports), the error codes and the block counts of both registries must come out the same;
// any difference aborts.
//
// The registries are emptied when a run ends, so their counts are taken as the run goes: at
// every text written to the screen (an answer, its inference count, "Нет", an error report),
// both counts are noted, and the two runs must note the same. Each run is stopped after a fixed
// number of unifications: both paths count them alike, so a stopped run must stop at the same
// place in both.
//
// The first byte chooses the program. When it is a multiple of 8, the rest is program text, a
// zero byte and the keys typed, as RunFuzz reads them. Otherwise the rest drives a small
// generator of mostly valid programs (facts, rules with arithmetic, lists, cut, the database,
// comparisons, the type tests and term built-ins), so that the runs reach deep into the solver
// instead of stopping at the reader. Bit 4 of the first byte has the answers of each query
// shown all at once instead of one per key.
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../tests/support/TestInterpreter.h"

namespace {

using korventa::testing::TestInterpreter;

// The fuzz bytes read as choices; once they are used up every choice is the first.
class Choices {
public:
    Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    unsigned pick(unsigned n) { return pos_ < size_ ? data_[pos_++] % n : 0; }
    bool chance(unsigned inEight) { return pick(8) < inEight; }
    bool left() const { return pos_ < size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Predicates of the programs: name and arity. Few, so that calls meet clauses.
struct Pred {
    const char* name;
    int arity;
};
constexpr Pred kPreds[] = {{"p", 1}, {"q", 2}, {"r", 2}, {"s", 3}, {"t", 1}};
constexpr unsigned kPredCount = sizeof kPreds / sizeof kPreds[0];

const char* const kVars[] = {"_X", "_Y", "_Z", "_W", "_L", "_N"};
const char* const kConstants[] = {"0", "1", "2", "3", "a", "b", "[]", "2.5", "32767",
                                  "'Q x'", "\"ab\"", "f", "0.1", "'Ёж'", "300"};

class Generator {
public:
    explicit Generator(Choices& c) : c_(c) {}

    std::string term(int depth) {
        unsigned k = c_.pick(depth > 0 ? 12 : 8);
        if (k < 3) return var();
        if (k < 8) return kConstants[c_.pick(sizeof kConstants / sizeof kConstants[0])];
        switch (k) {
        case 8: return "f(" + term(depth - 1) + ")";
        case 9: return "g(" + term(depth - 1) + "," + term(depth - 1) + ")";
        case 10: return list(depth - 1);
        default: return "[" + term(depth - 1) + "|" + (c_.chance(4) ? var() : list(depth - 1)) + "]";
        }
    }

    std::string list(int depth) {
        unsigned n = c_.pick(5);
        std::string s = "[";
        for (unsigned i = 0; i < n; ++i) s += (i ? "," : "") + term(depth);
        if (n && c_.chance(1)) s += "|" + var();
        return s + "]";
    }

    std::string expr(int depth) {
        unsigned k = c_.pick(depth > 0 ? 12 : 5);
        if (k < 2) return var();
        if (k < 4) return c_.chance(1) ? "300" : std::to_string(c_.pick(12));
        if (k == 4) return c_.chance(4) ? "2.5" : "a";
        static const char* const kOps[] = {" + ", " - ", " * ", " / ", " mod "};
        if (k < 10) return expr(depth - 1) + kOps[c_.pick(5)] + expr(depth - 1);
        if (k == 10) return "(" + expr(depth - 1) + ")";
        static const char* const kFns[] = {"sqrt", "trunc", "round", "exp", "ln", "sin"};
        return std::string(kFns[c_.pick(6)]) + "(" + expr(depth - 1) + ")";
    }

    std::string call(int depth) {
        const Pred& p = kPreds[c_.pick(kPredCount)];
        std::string s = p.name;
        s += "(";
        for (int i = 0; i < p.arity; ++i) s += (i ? "," : "") + term(depth);
        return s + ")";
    }

    std::string goal(int depth) {
        static const char* const kCompare[] = {" < ", " > ", " =< ", " >= ", " == ", " \\== ",
                                               " = ", " \\= "};
        static const char* const kTests[] = {"var", "nonvar", "atom", "integer", "atomic", "real"};
        switch (c_.pick(depth > 0 ? 24 : 21)) {
        case 0: case 1: case 2: case 3: return call(1);
        case 4: case 5: return var() + " is " + expr(3);
        case 6: return expr(2) + kCompare[c_.pick(4)] + expr(2);
        case 7: return term(2) + kCompare[4 + c_.pick(4)] + term(2);
        case 8: return "!";
        case 9: return c_.chance(4) ? "fail" : "ЛОЖЬ";
        case 10: return "write(" + term(2) + ")";
        case 11: return c_.chance(4) ? "nl" : "ВЫВОД(' ')";
        case 12: {
            static const char* const kAdd[] = {"assert", "asserta", "assertz", "ДОБ"};
            return std::string(kAdd[c_.pick(4)]) + "(" + call(1) + ")";
        }
        case 13: return "retract(" + call(1) + ")";
        case 14: return std::string(kTests[c_.pick(6)]) + "(" + term(1) + ")";
        case 15: return "functor(" + term(2) + "," + var() + "," + var() + ")";
        case 16: return "arg(" + std::to_string(c_.pick(4)) + "," + term(2) + "," + var() + ")";
        case 17: return term(2) + " =.. " + (c_.chance(4) ? var() : list(1));
        case 18: return "length(" + arg() + "," + var() + ")";
        case 19: {
            static const char* const kThree[] = {"add", "mult", "concat", "СЛОЖ"};
            return std::string(kThree[c_.pick(4)]) + "(" + arg() + "," + arg() + "," + arg() + ")";
        }
        case 20: return c_.chance(4) ? "name(" + arg() + "," + var() + ")"
                                     : "clause(" + call(0) + "," + var() + ")";
        case 21: return "not(" + goal(depth - 1) + ")";
        case 22: return "(" + goal(depth - 1) + " ; " + goal(depth - 1) + ")";
        default: return "call(" + goal(depth - 1) + ")";
        }
    }

    std::string body() {
        unsigned n = 1 + c_.pick(4);
        std::string s;
        for (unsigned i = 0; i < n; ++i) s += (i ? ", " : "") + goal(1);
        return s;
    }

    // A goal of a recursion's body that mostly succeeds, so that the recursion goes deep.
    std::string step() {
        switch (c_.pick(8)) {
        case 0: return "write(_N)";
        case 1: return "assertz(r(_N,_M))";
        case 2: return "_K is _N * 2 + 1";
        case 3: return "_M < _N";
        case 4: return "_X = f(_N,[_M])";
        case 5: return "not(_N == 7)";
        case 6: return "call(nonvar(_N))";
        default: return goal(0);
        }
    }

    // A recursion that counts down, last call or not, or builds a list on the way down: it
    // reaches the registries' limits, the depth limits and the stop count. Its call from a
    // large number is kept for a query of the text.
    std::string countdown() {
        if (c_.chance(2)) {
            deep_ = c_.chance(4) ? "q(250,[])" : "q(120,[])";
            return "q(0,_L) :- !, write(_L).\nq(_N,_L) :- _N > 0, _M is _N - 1, " + step() +
                   ", q(_M,[" + term(3) + "," + term(3) + "," + term(2) + "|_L]).";
        }
        std::string n = c_.chance(4) ? "p" : "t";
        deep_ = n + "(" + (c_.chance(4) ? "250" : "60") + ")";
        std::string s = n + "(0) :- !.\n" + n + "(_N) :- _N > 0, _M is _N - 1, " + step() + ", ";
        return s + (c_.chance(4) ? n + "(_M)." : n + "(_M), " + step() + ".");
    }

    std::string clause() {
        switch (c_.pick(8)) {
        case 0: case 1: case 2: return call(2) + ".";
        case 3: return countdown();
        default: return call(1) + " :- " + body() + ".";
        }
    }

    std::string program() {
        std::string s;
        unsigned clauses = 1 + c_.pick(12);
        for (unsigned i = 0; i < clauses && c_.left(); ++i) s += clause() + "\n";
        // The deep query first: an error in a query of the text ends the run.
        if (!deep_.empty() && c_.chance(6)) s += "?- " + deep_ + ".\n";
        unsigned queries = 1 + c_.pick(3);
        for (unsigned i = 0; i < queries; ++i) s += "?- " + body() + ".\n";
        return s;
    }

    // Keys: a query typed at the prompt, and the answers to the questions after each solution.
    std::string keys() {
        std::string s;
        unsigned n = c_.pick(6);
        for (unsigned i = 0; i < n; ++i) {
            s += (c_.chance(4) ? "?- " : "") + body() + ".\r";
            s += std::string(c_.pick(3), ';') + '\r';
        }
        return s;
    }

private:
    std::string var() { return kVars[c_.pick(sizeof kVars / sizeof kVars[0])]; }
    std::string arg() { return c_.chance(3) ? var() : kConstants[c_.pick(6)]; }
    Choices& c_;
    std::string deep_;
};

struct Outcome {
    std::string screen;
    uint64_t inferences = 0;
    int16_t errorCode = 0;
    std::string blocks;        // "permanent/temporary " at every text written
};

// The console's text, with the registries' counts noted at every write.
class CountingSink : public korventa::platform::ConsoleSink {
public:
    explicit CountingSink(Outcome& out) : out_(out) {}
    const korventa::term::Store* store = nullptr;
    void consoleBytes(const char* data, size_t size) override {
        out_.screen.append(data, size);
        if (store)
            out_.blocks += std::to_string(store->permCount()) + "/" +
                           std::to_string(store->tempCount()) + " ";
    }
    void flush() override {}

private:
    Outcome& out_;
};

struct Job {
    const std::string* program;
    const std::string* keys;
    char solutions;
    bool literal;
    Outcome outcome;
};

// The interpreter thread's stack: as large as the program's own, so that the interpreter's
// limits (the write budget, the depth of calls, the registries) strike before the machine's.
// Where the machine stack ran out first, the two paths would part for a reason of no concern:
// their native frames differ in size.
constexpr size_t kInterpreterStack = size_t(256) << 20;

// One run of `program` (CP866, lines split at LF) in a fresh interpreter, file access off and
// stopped after a fixed number of unifications.
void* runJob(void* arg) {
    Job& job = *static_cast<Job*>(arg);
    const std::string& program = *job.program;
    auto t = std::make_unique<TestInterpreter>();
    CountingSink sink(job.outcome);
    sink.store = &t->in->store;
    t->screen.setSink(&sink);
    t->buffer.lines.clear();
    std::string line;
    for (char c : program) {
        if (c == '\n') {
            t->buffer.lines.push_back(line);
            line.clear();
            if (t->buffer.lines.size() >= static_cast<size_t>(korventa::ide::kMaxEditorLines)) break;
        } else {
            line.push_back(c);
        }
    }
    if (t->buffer.lines.size() < static_cast<size_t>(korventa::ide::kMaxEditorLines))
        t->buffer.lines.push_back(line);
    t->keys.keys = *job.keys;
    korventa::RunSettings settings;
    settings.text = &t->buffer;
    settings.stackAvailable = kInterpreterStack - (size_t(1) << 20);
    settings.stopAfter = 20000;
    settings.fileAccess = false;
    settings.literal = job.literal;
    configureRun(*t->in, settings);
    korventa::RunMode mode;
    mode.allSolutions = job.solutions == 'M';
    t->in->runTopLevel(mode);
    job.outcome.inferences = t->in->inferences;
    job.outcome.errorCode = t->in->errorCode;
    return nullptr;
}

Outcome runOnce(const std::string& program, const std::string& keys, char solutions, bool literal) {
    Job job{&program, &keys, solutions, literal, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kInterpreterStack);
    pthread_t thread;
    if (pthread_create(&thread, &attr, runJob, &job) != 0) std::abort();
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return job.outcome;
}

[[noreturn]] void differ(const char* what, const std::string& program, const std::string& keys,
                         const Outcome& quick, const Outcome& literal) {
    std::fprintf(stderr, "The short cuts and the literal path differ in %s.\n", what);
    std::fprintf(stderr, "---- program\n%s\n---- keys\n%s\n", program.c_str(), keys.c_str());
    for (const auto& [name, o] : {std::pair{"short cuts", &quick}, std::pair{"literal", &literal}})
        std::fprintf(stderr, "---- %s: inferences %llu, error %d\n%s\n---- blocks at each write\n%s\n",
                     name, static_cast<unsigned long long>(o->inferences), o->errorCode, o->screen.c_str(), o->blocks.c_str());
    std::abort();
}

// Whether the text names a built-in whose answers differ from run to run (random numbers, the
// time of day): such a program cannot be compared with itself.
bool namesChance(const std::string& text) {
    static const std::string kNames[] = {"random", "gettime", korventa::platform::utf8ToCp866("СЛУЧ"),
                                         korventa::platform::utf8ToCp866("ЧИТ_ВРЕМЯ")};
    for (const std::string& name : kNames)
        if (text.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string program, keys;
    if (data[0] % 8 == 0) {
        std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
        size_t split = input.find('\0');
        program = input.substr(0, split);
        if (split != std::string::npos) keys = input.substr(split + 1);
    } else {
        Choices choices(data + 1, size - 1);
        Generator g(choices);
        program = korventa::platform::utf8ToCp866(g.program());
        keys = korventa::platform::utf8ToCp866(g.keys());
    }
    if (namesChance(program) || namesChance(keys)) return 0;
    const char solutions = data[0] & 16 ? 'M' : 'S';
    const Outcome quick = runOnce(program, keys, solutions, false);
    const Outcome literal = runOnce(program, keys, solutions, true);
    if (quick.screen != literal.screen) differ("the screen", program, keys, quick, literal);
    if (quick.inferences != literal.inferences) differ("inferences", program, keys, quick, literal);
    if (quick.errorCode != literal.errorCode) differ("the error code", program, keys, quick, literal);
    if (quick.blocks != literal.blocks) differ("the block counts", program, keys, quick, literal);
    return 0;
}
