// The runs of a check: a fresh interpreter for every query, the program's text read as the top
// level reads the editor's, then the test's query solved as a query typed at the prompt, its
// answers taken one by one through the solver's answer hook as the top level would print them.
#include "exercise/Check.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>

#include "platform/Cp866.h"
#include "platform/Devices.h"
#include "platform/Keyboard.h"
#include "platform/ProgramFile.h"
#include "platform/ThreadStack.h"
#include "toplevel/Interpreter.h"
#include "toplevel/RunSettings.h"
#include "toplevel/ReadStoreSolve.h"

namespace korventa::exercise {

namespace {

// The program's text as the run reads it.
struct ProgramLines final : reader::LineSource {
    std::vector<std::string> lines{std::string()};
    int32_t lastLine() const override { return static_cast<int32_t>(lines.size()) - 1; }
    const std::string& line(int32_t i) const override { return lines[static_cast<size_t>(i)]; }
    int32_t roomLines() const override { return platform::kMaxProgramLines; }
};

// The test's keyboard: its lines, each ended by Enter; once they are used up every key is F10,
// which ends a read as F10 ends it at the keyboard.
class TestKeys final : public platform::KeySource {
public:
    std::string keys;
    size_t next = 0;
    bool ranOut = false;
    // The caller's keys (RunSettings::keysPressed, stopAsked), when the check shares its process.
    const std::atomic<uint32_t>* outer = nullptr;
    const std::function<bool()>* stopAsked = nullptr;
    bool stopped = false;
    platform::KeyCode waitKey() override {
        if (!stopped && outer && outer->load(std::memory_order_relaxed) != 0 && stopAsked && *stopAsked) {
            stopped = (*stopAsked)();
            // The run's poll saw the caller's key, which the caller took: the poll is given a
            // character that means nothing to a run, and the test's own keys stay for its reads.
            if (!stopped) return kNoKey;
        }
        if (stopped) return kKeyF10;
        if (next >= keys.size()) {
            ranOut = true;
            return kKeyF10;
        }
        return static_cast<uint8_t>(keys[next++]);
    }
    bool keyWaiting() override { return true; }
    const std::atomic<uint32_t>& asyncKeys() const override { return outer ? *outer : none_; }

private:
    static constexpr platform::KeyCode kNoKey = 0x01;
    std::atomic<uint32_t> none_{0};
};

// The run's console: what is written is kept as text (into `target`), the screen's cells are
// not; the cursor is followed only as far as programs can ask for it.
class CaptureConsole final : public output::Console {
public:
    std::string* target = nullptr;
    bool* cut = nullptr;
    void write(std::string_view text) override {
        for (char c : text) {
            if (c == '\r' || c == '\n') x = 1;
            else if (x < output::kConsoleCols) ++x;
        }
        if (!target) return;
        if (target->size() + text.size() > kMaxOutput) {
            if (cut) *cut = true;
            text = text.substr(0, kMaxOutput - std::min(kMaxOutput, target->size()));
        }
        target->append(text);
    }
    void writeAt(std::string_view, int, int, uint8_t) override {}
    void fillAt(int, uint8_t, int, int, uint8_t) override {}
    void gotoXY(int nx, int ny) override {
        if (nx >= 1 && nx <= output::kConsoleCols) x = nx;
        if (ny >= 1 && ny <= output::kConsoleRows) y = ny;
    }
    int whereX() const override { return x; }
    int whereY() const override { return y; }
    int winLeft() const override { return 1; }
    int winRight() const override { return output::kConsoleCols; }
    void setWindow(int, int, int, int) override {}
    void clearWindow() override { x = y = 1; }
    void flushSink() override {}

private:
    int x = 1, y = 1;
};

// An interpreter that knows the run it serves, for the answer hook.
struct Runner;
class CheckInterpreter final : public Interpreter {
public:
    CheckInterpreter(output::Console& c, platform::Keyboard& k, Runner& r)
        : Interpreter(c, k), runner(r) {}
    Runner& runner;
};

void takeAnswer(Interpreter& in, Frame* queryFrame);

// One run: the negation clauses, the program's lines, then (when there is a query) the query.
class CheckSource final : public ClauseSource {
public:
    CheckSource(Interpreter& in, const std::string* query) : in(in), query(query) {
        freshLines = true;
        recyclesRetired = true;
        catchesRefusal = true;
    }

    bool inQuery = false;   // the query's line has been handed to the reader
    bool finished = false;  // the query was solved (its outcome is in the run's state)
    LoadFault fault;        // the program's text stopped the run

    bool more() override { return !finished && !fault.failed; }

    LineTake firstLine() override {
        std::string line;
        if (const LineTake t = text.next(in, line); t == LineTake::Skip) {
            return t;
        } else if (t == LineTake::End) {
            if (!query) {
                finished = true;
                return LineTake::End;
            }
            // The query as if typed at the prompt: errors in it are the query's, not the text's.
            line = "?-" + *query;
            if (static_cast<int>(line.size()) > kMaxLine) line.resize(kMaxLine);
            in.endOfText = true;
            in.keyboardQuery = true;
            inQuery = true;
        }
        in.clauseFirstLine = line;
        in.firstLineTaken = false;
        return LineTake::Clause;
    }

    LoopStep afterRead() override {
        if (!in.hasError()) return LoopStep::Go;
        if (inQuery) return queryEnds();
        return programFails();
    }

    void clauseRefused() override { programFails(); }

    bool queryFailed() override {
        if (!inQuery) programFails();
        return true;
    }

    LoopStep queryDone(bool) override {
        if (inQuery) return queryEnds();
        if (in.errorCode == kStopF10 || in.errorCode == kStopCtrlC || fault.failed) {
            if (!fault.failed) programFails();
            return LoopStep::End;
        }
        return LoopStep::Go;
    }

    LoopStep memoryRefused() override {
        if (inQuery) return queryEnds();
        programFails();
        return LoopStep::End;
    }

    void lineDone() override {
        if (in.endOfText && in.pendingTextStart == 0 && in.fromEditor) {
            in.endOfText = false;
            in.fromEditor = false;
        }
    }

    int16_t endCode = 0;  // the query's errorCode as it ended

private:
    LoopStep queryEnds() {
        endCode = in.errorCode;
        finished = true;
        return LoopStep::End;
    }

    LoopStep programFails() {
        if (fault.failed) return LoopStep::End;
        fault.failed = true;
        fault.error = in.errorCode;
        fault.kind = Outcome::Error;
        if (in.errorCode == kStopF10 || in.errorCode == kStopCtrlC) fault.kind = Outcome::Budget;
        const int32_t last = in.editor->lastLine();
        int32_t index = std::min(std::max(in.nextLineIndex - 1, 0), last);
        if (in.readPastEnd) index = last;
        fault.line = static_cast<int>(index) + 1;
        fault.lineText = in.editor->line(index);
        return LoopStep::End;
    }

    Interpreter& in;
    const std::string* query;
    ProgramTextLines text;  // the negation clauses and the program's lines, then the query
};

struct Runner {
    CaptureConsole console;
    TestKeys keys;
    platform::Keyboard keyboard{&keys};
    ProgramLines text;
    CheckInterpreter in{console, keyboard, *this};
    Outcome* outcome = nullptr;  // the query's, while it runs

    Runner() {
        korventa::RunSettings settings;
        settings.text = &text;
        // The interpreter runs on the caller's thread: its depth is watched against that
        // thread's stack, as the top level's is.
        settings.stackBottom = platform::threadStackBottom();
        settings.stackAvailable = size_t(4) << 20;
        configureRun(in, settings);
    }

    void finishRun() {
        in.retiredClauses.clear();
        in.store.setPermanent(true);
        in.store.resetAll();
    }
};

// The query's answer: its bindings as the top level writes them, ordered by the variables'
// names so that an answer written in a test compares whatever order it gives them in.
void takeAnswer(Interpreter& base, Frame* last) {
    auto& in = static_cast<CheckInterpreter&>(base);
    Outcome* o = in.runner.outcome;
    std::string answer;
    if (in.queryVarCount == 0) {
        answer = platform::utf8ToCp866("Да");
    } else {
        std::vector<std::pair<std::string, std::string>> bindings;
        CaptureConsole& console = in.runner.console;
        std::string* keep = console.target;
        bool* keepCut = console.cut;
        for (int i = 1; i <= in.queryVarCount && !in.hasError(); ++i) {
            std::string value;
            bool cut = false;
            console.target = &value;
            console.cut = &cut;
            in.showTerm(last->slots[i - 1]);
            bindings.emplace_back(in.varNames[i], value);
        }
        console.target = keep;
        console.cut = keepCut;
        std::sort(bindings.begin(), bindings.end());
        for (const auto& [name, value] : bindings) {
            if (!answer.empty()) answer += ", ";
            answer += name + " = " + value;
        }
    }
    if (in.hasError()) return;
    if (o) {
        if (o->answers.size() >= kMaxAnswers) {
            o->answersCut = true;
            in.successFlag = true;
            in.errorCode = kStopQueryDone;
            return;
        }
        o->answers.push_back(answer);
    }
    if (in.queryVarCount == 0) {
        in.successFlag = true;
        in.errorCode = kStopQueryDone;
        return;
    }
    in.successFlag = false;  // the next answer, as ";" asks for it
}

}  // namespace

namespace {

// One run over the program's text, then the test's query when there is a test. The program's
// own output and answers go nowhere; the query's are the outcome's.
Outcome runWith(Runner& r, const std::vector<std::string>& program, const Exercise& ex,
                const Test* test, const RunSettings& settings, LoadFault& load) {
    r.text.lines = program.empty() ? std::vector<std::string>{std::string()} : program;
    Outcome o;
    if (settings.prepare && !settings.prepare()) {
        load.failed = true;
        load.kind = Outcome::Crash;
        o.kind = Outcome::Crash;
        o.crash = "no working folder";
        return o;
    }
    Interpreter& in = r.in;
    CaptureConsole& console = r.console;
    std::string discard;
    bool discardCut = false;
    r.keys.keys.clear();
    r.keys.next = 0;
    r.keys.ranOut = false;
    r.keys.outer = settings.keysPressed;
    r.keys.stopAsked = &settings.stopAsked;
    r.keys.stopped = false;
    r.keyboard.setSource(&r.keys);  // its poll reads the counter the keys give now
    if (test)
        for (const std::string& l : test->input) r.keys.keys += l + "\r";

    korventa::RunSettings run;
    run.text = &r.text;
    run.fileAccess = !settings.fileFolder.empty();
    run.fileFolder = settings.fileFolder;
    run.heapBytes = settings.heapBytes;
    run.stopAfter = test && test->budget ? test->budget : ex.budget;
    configureRun(in, run);
    RunMode mode;
    mode.allSolutions = true;
    in.resetRun(mode);
    // The same program gives the same report on every run: its random numbers too.
    in.random.seed(1);
    console.target = &discard;
    console.cut = &discardCut;

    // The hook is the check's only while the test's query runs: the program's own queries
    // answer as at the top level, all at once.
    struct QuerySource final : ClauseSource {
        QuerySource(CheckSource& inner, Runner& r, Outcome& o) : inner(inner), r(r), o(o) {
            freshLines = inner.freshLines;
            recyclesRetired = inner.recyclesRetired;
            catchesRefusal = inner.catchesRefusal;
        }
        bool more() override { return inner.more(); }
        LineTake firstLine() override {
            LineTake t = inner.firstLine();
            if (inner.inQuery && !started) {
                started = true;
                r.console.target = &o.output;
                r.console.cut = &o.outputCut;
                r.outcome = &o;
                r.in.answerHook = takeAnswer;
            }
            return t;
        }
        LoopStep afterRead() override { return inner.afterRead(); }
        void clauseRefused() override { inner.clauseRefused(); }
        bool queryFailed() override { return inner.queryFailed(); }
        LoopStep queryDone(bool failed) override {
            if (inner.inQuery) solvedWithout = !r.in.hasError();
            return inner.queryDone(failed);
        }
        LoopStep memoryRefused() override { return inner.memoryRefused(); }
        void lineDone() override { inner.lineDone(); }
        CheckSource& inner;
        Runner& r;
        Outcome& o;
        bool started = false;
        bool solvedWithout = false;  // the query ended without an error or a stop
    };

    in.answerHook = showAnswer;
    CheckSource source(in, test ? &test->query : nullptr);
    QuerySource wrap(source, r, o);
    bool refused = false;
    try {
        in.readStoreSolve(wrap);
    } catch (const std::bad_alloc&) {
        refused = true;
    }
    const bool ranOutOfBudget = in.stopAfterUnifications == 1 && !r.keys.ranOut;
    if (in.graphicsOn) in.closeGraphics();
    in.closeOutput();
    in.closeInput();
    console.target = nullptr;
    console.cut = nullptr;
    r.outcome = nullptr;
    in.answerHook = showAnswer;
    r.finishRun();

    if (source.fault.failed || (refused && !source.inQuery)) {
        load = source.fault;
        if (!load.failed) {
            load.failed = true;
            load.error = kErrHeapSpent;
        }
        if (load.kind == Outcome::Budget && !ranOutOfBudget) load.kind = Outcome::Stopped;
        o = Outcome{};
        o.kind = load.kind;
        o.error = load.error;
        return o;
    }
    const int16_t code = refused ? kErrHeapSpent : source.endCode;
    if (isError(code)) {
        o.kind = Outcome::Error;
        o.error = code;
        o.answers.clear();
    } else if (code == kStopF10 || code == kStopCtrlC) {
        o.kind = ranOutOfBudget ? Outcome::Budget : Outcome::Stopped;
    } else {
        o.kind = o.answers.empty() ? Outcome::No : Outcome::Answers;
    }
    // A failed query ends in the top level's "Нет" on the screen: not the program's text.
    if (o.kind == Outcome::No && !o.outputCut) {
        const std::string no = "\r\n" + platform::utf8ToCp866("Нет") + "\r\n";
        if (o.output.size() >= no.size() &&
            o.output.compare(o.output.size() - no.size(), no.size(), no) == 0)
            o.output.resize(o.output.size() - no.size());
    }
    return o;
}

}  // namespace

Outcome runOne(const std::vector<std::string>& program, const Exercise& ex, const Test* test,
               const RunSettings& settings, LoadFault& load) {
    auto r = std::make_unique<Runner>();
    return runWith(*r, program, ex, test, settings, load);
}

void runTests(const std::vector<std::string>& program, const Exercise& ex,
              const std::vector<bool>& wanted, const RunSettings& settings, size_t from,
              LoadFault& load, const std::function<void(size_t, const Outcome&)>& done,
              const std::function<void(const LoadFault&)>& loaded) {
    auto r = std::make_unique<Runner>();
    load = LoadFault{};
    runWith(*r, program, ex, nullptr, settings, load);
    if (loaded) loaded(load);
    if (load.failed) return;
    for (size_t i = from; i < ex.tests.size(); ++i) {
        if (i < wanted.size() && !wanted[i]) continue;
        LoadFault again;
        Outcome o = runWith(*r, program, ex, &ex.tests[i], settings, again);
        done(i, o);
    }
}

}  // namespace korventa::exercise
