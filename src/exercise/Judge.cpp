// The verdicts: each test's outcome against what it expects, the points, and the texts that
// say what differs.
#include <algorithm>

#include "exercise/Check.h"
#include "platform/Cp866.h"
#include "toplevel/Interpreter.h"

namespace korventa::exercise {

namespace {

using platform::utf8ToCp866;

// Literals in this source are UTF-8 while programs and answers are CP866, so a literal has to pass
// through here before it is compared with an answer or joined to a report.
std::string u(const char* utf8) { return utf8ToCp866(utf8); }

// How many differences of each side a report shows.
constexpr size_t kShownDifferences = 3;

// The lines of a written text as a test compares them: line ends of any kind, blanks at the
// ends of lines and empty lines at the end left out.
std::vector<std::string> outputLines(const std::string& text) {
    // For example "a \r\n\r\nb\n\n" becomes the three lines "a", "" and "b": an empty line in the
    // middle counts, those at the end do not. An empty text gives no lines at all.
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // Takes "\r\n" as one line end; without the skip each such pair would add an empty
            // line. A lone '\r' or '\n' ends a line by itself.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // What follows the last line end is a line too. When the text ends with a line end this is
    // empty and the last loop drops it.
    lines.push_back(cur);
    // Blanks go first, so that a final line of blanks alone becomes empty and is then dropped with
    // the other empty lines at the end.
    for (std::string& l : lines)
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.pop_back();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The last line gets its line end as well; outputLines takes the surplus away, so the text
// compares equal with or without it.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Runs that broke off. Error and Stopped are left out because they can be the expected outcome of
// a test, and judgeOne compares them.
bool failedKind(Outcome::Kind k) {
    return k == Outcome::Budget || k == Outcome::Time || k == Outcome::Crash;
}

// Answers in `a` that `b` lacks, as many times as they are lacking.
std::vector<std::string> without(std::vector<std::string> a, std::vector<std::string> b) {
    // set_difference needs both ranges sorted; the parameters are copies, so the callers' order is
    // untouched. Repeats are counted: three "X = 1" against one leave two. The result comes out
    // sorted, which is why compareAnswers puts it back in order afterwards.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

// An answer the reader cannot take as a query (a negative number, written as the top level
// writes it, is no term of the reader's): its bindings as written, split at the commas outside
// brackets and quotes and ordered by name as the program's answers are.
std::string sortedAsWritten(const std::string& a) {
    // Example: "Y = f(1,2), X = -1" splits only at the second comma, as the first is at depth 1,
    // and gives "X = -1, Y = f(1,2)".
    std::vector<std::string> parts;
    std::string cur;
    int depth = 0;
    bool quote = false;
    for (char c : a) {
        // A doubled quote inside a quoted atom flips the flag twice, so the state after it is
        // right again. Brackets and commas between quotes are plain text.
        if (c == '\'') quote = !quote;
        if (!quote && (c == '(' || c == '[')) ++depth;
        if (!quote && (c == ')' || c == ']')) --depth;
        if (!quote && depth == 0 && c == ',') {
            parts.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts.push_back(cur);
    for (std::string& p : parts) {
        // A part that is empty or all blanks has no first character to find, and substr would
        // throw on npos, hence the test before it.
        size_t b = p.find_first_not_of(' '), e = p.find_last_not_of(' ');
        p = b == std::string::npos ? std::string() : p.substr(b, e - b + 1);
    }
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

void firstFew(std::vector<std::string>& v) {
    if (v.size() > kShownDifferences) v.resize(kShownDifferences);
}

// Expects r.verdict to be Passed on entry and both outcomes to be Answers or No, since judgeOne
// has settled the other kinds. Equal answers leave the verdict as it is.
void compareAnswers(const Test& t, TestResult& r) {
    const Outcome& e = r.expected;
    const Outcome& g = r.got;
    if (e.kind == Outcome::No) {
        if (g.kind == Outcome::No) return;
        r.verdict = TestResult::Unexpected;
        r.extra = g.answers;
        firstFew(r.extra);
        return;
    }
    if (g.kind == Outcome::No) {
        r.verdict = TestResult::TooFew;
        r.missing = e.answers;
        firstFew(r.missing);
        return;
    }
    // Compared as bags: expected a, b, b against got b, a leaves one b missing and nothing extra,
    // so the verdict is TooFew.
    r.missing = without(e.answers, g.answers);
    r.extra = without(g.answers, e.answers);
    if (r.missing.empty() && r.extra.empty()) {
        // Both differences are empty, so the two lists hold the same answers equally often, and
        // unequal vectors can only mean another order. Without inOrder that passes.
        if (t.inOrder && e.answers != g.answers) r.verdict = TestResult::WrongOrder;
    } else {
        r.verdict = r.missing.empty() ? TestResult::TooMany
                    : r.extra.empty() ? TestResult::TooFew
                                      : TestResult::WrongAnswers;
        // The answers keep the order the program gave them in.
        auto order = [](std::vector<std::string>& d, const std::vector<std::string>& from) {
            std::vector<std::string> sorted;
            // Each answer found is taken out of the pool, so one that is listed once in the
            // difference but occurs three times in `from` is shown once, at its first place.
            std::vector<std::string> pool = d;
            for (const std::string& a : from) {
                auto it = std::find(pool.begin(), pool.end(), a);
                if (it != pool.end()) {
                    sorted.push_back(a);
                    pool.erase(it);
                }
            }
            d = sorted;
        };
        order(r.missing, e.answers);
        order(r.extra, g.answers);
    }
    // Cut only now: the verdict needs the full differences, and cutting before the reordering
    // would keep the alphabetically first answers instead of the first ones given.
    firstFew(r.missing);
    firstFew(r.extra);
}

// Example: expected a, b, c and got a, x differ first at i = 1, so outputLine is 2, missing is b,
// c and extra is x. From that line on both sides are listed by position, so a later line they
// share can appear in both.
void compareOutput(const std::string& expectedText, TestResult& r) {
    std::vector<std::string> e = outputLines(expectedText), g = outputLines(r.got.output);
    // Output that was cut fails even when the kept lines are equal. Then both lists stay empty and
    // outputLine is one past the last line.
    if (e == g && !r.got.outputCut) return;
    r.verdict = TestResult::WrongOutput;
    size_t i = 0;
    while (i < e.size() && i < g.size() && e[i] == g[i]) ++i;
    r.outputLine = static_cast<int>(i) + 1;
    for (size_t k = i; k < e.size() && r.missing.size() < kShownDifferences; ++k) r.missing.push_back(e[k]);
    for (size_t k = i; k < g.size() && r.extra.size() < kShownDifferences; ++k) r.extra.push_back(g[k]);
}

// The order of the branches is the rule: a broken-off run first, then errors, then the kind of
// test. Each branch may only lower the verdict from Passed, and the output is looked at last.
TestResult judgeOne(const Test& t, const Outcome& expected, const Outcome& got) {
    TestResult r;
    r.name = t.name;
    r.maxPoints = t.points;
    r.hidden = t.hidden;
    r.expected = expected;
    r.got = got;
    r.verdict = TestResult::Passed;
    const bool outputCounts = t.expect == Expect::Output || t.compareOutput;
    // Checked without regard to `expected`, so a run that broke off fails even if the model's run
    // ended the same way.
    if (failedKind(got.kind)) {
        r.verdict = TestResult::Failed;
    } else if (got.kind == Outcome::Error) {
        // This comes before the branch for Output tests, so an error fails such a test even when
        // its text is right. An expected error passes only with the same number.
        if (expected.kind != Outcome::Error) r.verdict = TestResult::Failed;
        else if (expected.error != got.error) r.verdict = TestResult::WrongError;
    } else if (expected.kind == Outcome::Error) {
        r.verdict = TestResult::Unexpected;
    } else if (t.expect == Expect::Output) {
        // Only the text counts, however the query ended.
    } else if (got.kind == Outcome::Stopped || expected.kind == Outcome::Stopped) {
        // When both runs stopped, the answers found before that are not compared.
        if (got.kind != expected.kind) r.verdict = TestResult::Unexpected;
    } else {
        compareAnswers(t, r);
    }
    // Output is compared only when nothing else differed, so a wrong answer is reported ahead of
    // wrong text. Points are given in full or not at all.
    if (r.verdict == TestResult::Passed && outputCounts) compareOutput(expected.output, r);
    if (r.verdict == TestResult::Passed) r.points = t.points;
    return r;
}

// A count and its noun: one (1, 21, ...), few (2 to 4, 22 to 24, ...) or many.
std::string plural(int n, const char* one, const char* few, const char* many) {
    // The last two digits overrule the last one: 21 takes `one` but 11 and 111 take `many`; 22
    // takes `few` but 12 takes `many`.
    const int d = n % 10, h = n % 100;
    const char* w = d == 1 && h != 11 ? one : d >= 2 && d <= 4 && (h < 12 || h > 14) ? few : many;
    return std::to_string(n) + " " + u(w);
}

}  // namespace

int CheckReport::passed() const {
    int n = 0;
    for (const TestResult& t : tests) n += t.verdict == TestResult::Passed;
    return n;
}
// Tests of a program that did not load count as run, since their verdict is NotLoaded and not
// Skipped.
int CheckReport::run() const {
    int n = 0;
    for (const TestResult& t : tests) n += t.verdict != TestResult::Skipped;
    return n;
}
int CheckReport::points() const {
    int n = 0;
    for (const TestResult& t : tests) n += t.points;
    return n;
}
// Skipped tests are left out, so hidden tests that were not run do not raise the total the points
// are measured against.
int CheckReport::maxPoints() const {
    int n = 0;
    for (const TestResult& t : tests)
        if (t.verdict != TestResult::Skipped) n += t.maxPoints;
    return n;
}

// One flag a test, at the test's own index; hidden tests are wanted only when grading.
std::vector<bool> wantedTests(const Exercise& ex, bool grading) {
    std::vector<bool> w;
    for (const Test& t : ex.tests) w.push_back(grading || !t.hidden);
    return w;
}

// The result has one outcome for each test at the same index, whatever the length of `model`; a
// test that relies on a model outcome that is not there keeps a default one.
std::vector<Outcome> expectations(const Exercise& ex, const std::vector<Outcome>& model) {
    std::vector<Outcome> out(ex.tests.size());
    Exercise plain;  // an empty program's runs: the written answers made canonical
    plain.budget = 10000;
    for (size_t i = 0; i < ex.tests.size(); ++i) {
        const Test& t = ex.tests[i];
        Outcome& e = out[i];
        switch (t.expect) {
        case Expect::Model:
            // The model's whole outcome is taken, so an error or a stop of the model becomes what
            // the test expects.
            if (i < model.size()) e = model[i];
            break;
        case Expect::No: e.kind = Outcome::No; break;
        case Expect::Error:
            e.kind = Outcome::Error;
            e.error = t.error;
            break;
        case Expect::Output:
            e.kind = Outcome::Answers;
            e.output = joinLines(t.output);
            break;
        case Expect::Answers:
            e.kind = Outcome::Answers;
            for (const std::string& a : t.answers) {
                // The answer without bindings is no query to run, so it is kept as written.
                if (a == u("Да")) {
                    e.answers.push_back(a);
                    continue;
                }
                Test q;
                // The written bindings are run as a query, "X = 1" as "X = 1.", so that the answer
                // comes back spelled as the program's own answers are and can be compared as a
                // string.
                q.query = a + ".";
                LoadFault load;
                Outcome c = runOne({}, plain, &q, {}, load);
                // Only a single answer can stand for the written one. An error, a No or several
                // answers fall back to the text itself.
                e.answers.push_back(c.kind == Outcome::Answers && c.answers.size() == 1 ? c.answers[0]
                                                                                       : sortedAsWritten(a));
            }
            break;
        }
        // After the switch on purpose: a test with written answers, No or an error takes only its
        // output from the model. Expect::Model already has it with the rest of the outcome.
        if (t.compareOutput && t.expect != Expect::Model && i < model.size())
            e.output = model[i].output;
    }
    return out;
}

CheckReport judge(const Exercise& ex, const std::vector<Outcome>& expected, const LoadFault& load,
                  const std::vector<Outcome>& got, const std::vector<bool>& wanted) {
    CheckReport rep;
    rep.load = load;
    for (size_t i = 0; i < ex.tests.size(); ++i) {
        const Test& t = ex.tests[i];
        // Tested before the load fault, so an unwanted test stays unjudged even when the program
        // did not load. A flag missing from a short `wanted` counts as wanted.
        if (i < wanted.size() && !wanted[i]) {
            TestResult r;
            r.name = t.name;
            r.maxPoints = t.points;
            r.hidden = t.hidden;
            rep.tests.push_back(r);
            continue;
        }
        // No run to judge: every wanted test gets NotLoaded, and its points still count in
        // maxPoints().
        if (load.failed) {
            TestResult r;
            r.name = t.name;
            r.maxPoints = t.points;
            r.hidden = t.hidden;
            r.verdict = TestResult::NotLoaded;
            rep.tests.push_back(r);
            continue;
        }
        rep.tests.push_back(judgeOne(t, i < expected.size() ? expected[i] : Outcome{},
                                     i < got.size() ? got[i] : Outcome{}));
    }
    return rep;
}

CheckReport checkProgram(const Exercise& ex, const std::vector<std::string>& program, bool grading,
                         const RunSettings& settings) {
    const std::vector<bool> wanted = wantedTests(ex, grading);
    // Sized beforehand because the callback stores by index; tests that are not run keep a default
    // outcome. The model runs with the same flags and settings as the program.
    std::vector<Outcome> model(ex.tests.size());
    if (!ex.model.empty()) {
        LoadFault modelLoad;
        runTests(ex.model, ex, wanted, settings, 0, modelLoad,
                 [&](size_t i, const Outcome& o) { model[i] = o; });
    }
    std::vector<Outcome> got(ex.tests.size());
    LoadFault load;
    runTests(program, ex, wanted, settings, 0, load, [&](size_t i, const Outcome& o) { got[i] = o; });
    return judge(ex, expectations(ex, model), load, got, wanted);
}

std::vector<std::string> checkExercise(const Exercise& ex, const std::vector<Outcome>& model,
                                       const LoadFault& modelLoad) {
    std::vector<std::string> faults;
    if (ex.model.empty()) return faults;
    // One fault for the whole model is enough, since no test outcome means anything without a
    // loaded program.
    if (modelLoad.failed) {
        faults.push_back(u("образец решения не загружается: ошибка ") + std::to_string(modelLoad.error) +
                         u(" в строке ") + std::to_string(modelLoad.line));
        return faults;
    }
    const std::vector<Outcome> expected = expectations(ex, model);
    for (size_t i = 0; i < ex.tests.size(); ++i) {
        const Test& t = ex.tests[i];
        const Outcome& m = i < model.size() ? model[i] : Outcome{};
        std::string head = u("тест ") + t.name + u(" (строка ") + std::to_string(t.line) + "): ";
        // Such an outcome cannot serve as a pattern for any kind of test, so it is reported before
        // the expectation is looked at.
        if (failedKind(m.kind) || m.kind == Outcome::Stopped) {
            faults.push_back(head + u("образец: ") + outcomeText(m));
            continue;
        }
        // Here the expectation is the model's own outcome, and judging would compare it with
        // itself.
        if (t.expect == Expect::Model) continue;
        // The model is judged like any program against the written expectations, which finds tests
        // that contradict it. The lists added to the message are already cut by judgeOne.
        TestResult r = judgeOne(t, expected[i], m);
        if (r.verdict != TestResult::Passed) {
            std::string why = head + u("образец не проходит тест: ") + verdictText(r, ex.budget, ex.seconds);
            for (const std::string& a : r.missing) why += u("; ожидалось ") + a;
            for (const std::string& a : r.extra) why += u("; получено ") + a;
            faults.push_back(why);
        }
    }
    return faults;
}

std::string outcomeText(const Outcome& o) {
    switch (o.kind) {
    case Outcome::Answers: return plural(static_cast<int>(o.answers.size()), "ответ", "ответа", "ответов");
    case Outcome::No: return u("Нет");
    case Outcome::Error: {
        std::string s = u("ошибка ") + std::to_string(o.error);
        std::string m = Interpreter::errorMessage(o.error);
        // The number stands alone when the interpreter has no text for it.
        if (!m.empty()) s += ": " + m;
        return s;
    }
    case Outcome::Stopped: return u("запрос прерван: ввод с клавиатуры кончился");
    case Outcome::Budget: return u("нет ответа за отведённые шаги");
    case Outcome::Time: return u("нет ответа за отведённое время");
    case Outcome::Crash: return u("программа аварийно завершилась") + (o.crash.empty() ? "" : " (" + o.crash + ")");
    }
    return {};
}

// `budget` and `seconds` must be the limits the run had, since the texts for broken-off runs quote
// them and the result does not hold them.
std::string verdictText(const TestResult& r, uint64_t budget, int seconds) {
    switch (r.verdict) {
    case TestResult::Passed: return u("пройден");
    case TestResult::WrongAnswers: return u("неверные ответы");
    case TestResult::TooMany: return u("лишние ответы");
    case TestResult::TooFew: return u("не все ответы");
    case TestResult::WrongOrder: return u("ответы не в том порядке");
    case TestResult::WrongError:
        return u("ожидалась ошибка ") + std::to_string(r.expected.error) + u(", получена ") +
               outcomeText(r.got);
    case TestResult::Unexpected:
        // An expected error is named by its number, while what came instead is described by
        // outcomeText.
        if (r.expected.kind == Outcome::Error)
            return u("ожидалась ошибка ") + std::to_string(r.expected.error) + u(", получено: ") +
                   outcomeText(r.got);
        if (r.expected.kind == Outcome::No) return u("ожидалось \"Нет\", получены ответы");
        return u("ожидалось: ") + outcomeText(r.expected) + u(", получено: ") + outcomeText(r.got);
    case TestResult::WrongOutput: return u("неверный вывод");
    case TestResult::Failed:
        if (r.got.kind == Outcome::Budget) return u("нет ответа за ") + std::to_string(budget) + u(" шагов");
        if (r.got.kind == Outcome::Time) return u("нет ответа за ") + plural(seconds, "секунду", "секунды", "секунд");
        // What is left here is a crash or an error where none was expected.
        return outcomeText(r.got);
    case TestResult::NotLoaded: return u("программа не загружена");
    case TestResult::Skipped: return u("не проверялся");
    }
    return {};
}

}  // namespace korventa::exercise
