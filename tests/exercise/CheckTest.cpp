// The exercise file's faults, and checks run in this process: the verdicts, the budget, the
// keyboard input of a test, and the working folder's limits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>

#include "ExerciseLines.h"
#include "exercise/Check.h"
#include "exercise/Exercise.h"
#include "exercise/Isolated.h"
#include "platform/Cp866.h"

namespace korventa::exercise {
namespace {

using testing::lines;

Exercise parsed(const std::string& utf8) {
    Exercise ex;
    ExerciseError err;
    EXPECT_TRUE(parseExercise(lines(utf8), ex, err)) << platform::cp866ToUtf8(err.message);
    return ex;
}

TEST(ExerciseFile, FaultsNameTheirLine) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"== тест\nзапрос: p.\nнет\n", 0},                       // no title
        {"название: x\nцвет: синий\n", 2},                        // unknown key
        {"название: x\n== тест\nответ: да\n", 2},                // a test without a query
        {"название: x\n== тест\nзапрос: p.\nнет\nошибка: 5\n", 5},  // two expectations
        {"название: x\n== тест\nзапрос: p.\n", 2},               // nothing expected, no model
        {"название: x\nфайлы: ../секрет.txt\n", 2},              // a file outside the folder
        {"название: x\n== раздел\n", 2},                         // unknown section
    };
    for (const Case& c : cases) {
        Exercise ex;
        ExerciseError err;
        EXPECT_FALSE(parseExercise(lines(c.text), ex, err)) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
    }
}

TEST(ExerciseFile, EitherLanguageAndEveryKey) {
    Exercise ex = parsed(
        "title: Ancestors\nbudget: 500\nfiles: a.txt, b.txt\n== task\nDo it.\n\n== model\np(1).\n"
        "== test first\nquery: ?- p(_X)\nanswer: _X = 1\nin order\npoints: 3\nhidden\n"
        "input: 12\ninput:\n== тест\nзапрос: p(2).\nвывод:  два пробела\nвывод\n");
    EXPECT_EQ(ex.budget, 500u);
    EXPECT_EQ(ex.files, FileAccess::Folder);
    ASSERT_EQ(ex.fileNames.size(), 2u);
    EXPECT_EQ(ex.task, std::vector<std::string>{"Do it."});
    ASSERT_EQ(ex.tests.size(), 2u);
    const exercise::Test& t = ex.tests[0];
    EXPECT_EQ(t.name, "first");
    EXPECT_EQ(t.query, "p(_X).");
    EXPECT_TRUE(t.inOrder && t.hidden);
    EXPECT_EQ(t.points, 3);
    EXPECT_EQ(t.input, (std::vector<std::string>{"12", ""}));
    EXPECT_EQ(ex.tests[1].name, "2");
    EXPECT_EQ(ex.tests[1].output, std::vector<std::string>{platform::utf8ToCp866(" два пробела")});
    EXPECT_TRUE(ex.tests[1].compareOutput);
}

const char kExercise[] =
    "название: Проверка\nшаги: 20000\n"
    "== образец\np(1).\np(2).\nq(_X) :- p(_X).\n"
    "== тест\nзапрос: p(_X).\n"
    "== тест\nзапрос: q(_X).\nответ: _X = 2\nответ: _X = 1\nпо порядку\n"
    "== тест\nзапрос: p(3).\nнет\n"
    "== тест\nзапрос: _X is 1 / 0.\nошибка: 134\n"
    "== тест\nзапрос: read(_A), _B is _A * 2, write(_B).\nввод: 21\nскрытый\n"
    "== тест\nзапрос: tell(f), write(x), told.\nнет\n";

int verdictOf(const CheckReport& r, size_t i) { return r.tests[i].verdict; }

TEST(Check, VerdictsOfOneProgram) {
    Exercise ex = parsed(kExercise);
    // Too many, wrong order, answers for "Нет", another error, the keyboard read, no files.
    CheckReport r = checkProgram(
        ex, lines("p(1).\np(2).\np(2).\nq(_X) :- p(_X).\np(3).\n"), true, {});
    EXPECT_EQ(verdictOf(r, 0), TestResult::TooMany);
    ASSERT_EQ(r.tests[0].extra.size(), 2u);
    EXPECT_EQ(platform::cp866ToUtf8(r.tests[0].extra[0]), "_X = 2");
    EXPECT_EQ(platform::cp866ToUtf8(r.tests[0].extra[1]), "_X = 3");
    EXPECT_EQ(verdictOf(r, 1), TestResult::TooMany);
    EXPECT_EQ(verdictOf(r, 2), TestResult::Unexpected);
    EXPECT_EQ(verdictOf(r, 3), TestResult::Passed);
    EXPECT_EQ(verdictOf(r, 4), TestResult::Passed);  // the model reads the same input
    EXPECT_EQ(verdictOf(r, 5), TestResult::Failed);  // no file access: tell raises 110
    EXPECT_EQ(r.tests[5].got.error, 110);

    CheckReport order = checkProgram(ex, lines("p(2).\np(1).\nq(1).\nq(2).\n"), true, {});
    EXPECT_EQ(verdictOf(order, 0), TestResult::Passed);  // any order unless the test says
    EXPECT_EQ(verdictOf(order, 1), TestResult::WrongOrder);
}

TEST(Check, BudgetLoadAndHiddenTests) {
    Exercise ex = parsed(kExercise);
    const std::string digits = "ц(0). ц(1). ц(2). ц(3). ц(4). ц(5). ц(6). ц(7). ц(8). ц(9).\n";
    CheckReport loop = checkProgram(
        ex, lines(digits + "p(_) :- ц(_A), ц(_B), ц(_C), ц(_D), ц(_E), ц(_F), ЛОЖЬ.\n"), false, {});
    EXPECT_EQ(verdictOf(loop, 0), TestResult::Failed);
    EXPECT_EQ(loop.tests[0].got.kind, Outcome::Budget);
    EXPECT_EQ(verdictOf(loop, 4), TestResult::Skipped);  // hidden, not grading
    EXPECT_EQ(loop.run(), 5);

    // An endless query in the program's own text: the program does not load.
    CheckReport text = checkProgram(
        ex, lines(digits + "?- ц(_A), ц(_B), ц(_C), ц(_D), ц(_E), ц(_F), ЛОЖЬ.\n"), true, {});
    EXPECT_TRUE(text.load.failed);
    EXPECT_EQ(text.load.kind, Outcome::Budget);
    EXPECT_EQ(text.points(), 0);

    CheckReport syntax = checkProgram(ex, lines("p(1).\np(2 q.\n"), true, {});
    EXPECT_TRUE(syntax.load.failed);
    EXPECT_EQ(syntax.load.line, 2);
    EXPECT_EQ(verdictOf(syntax, 0), TestResult::NotLoaded);
}

// A check sharing the caller's process hears the caller's keys: a key the caller does not stop
// for leaves the test's own keyboard lines to the test, one it stops for ends the endless run
// and every run after it.
TEST(Check, CallersKeysStopAnInProcessRun) {
    Exercise ex = parsed(
        "название: Клавиши\nшаги: 1000000000\n"
        "== тест\nзапрос: read(_A), _B is _A * 2.\nввод: 21\nответ: _A = 21, _B = 42\n"
        "== тест\nзапрос: петля.\nнет\n"
        "== тест\nзапрос: read(_A).\nввод: 5\nответ: _A = 5\n");
    const std::vector<std::string> program = lines("петля :- петля.\n");
    std::atomic<uint32_t> pressed{1};
    int asked = 0;
    bool stopping = false;
    RunSettings s;
    s.keysPressed = &pressed;
    // The caller takes the key; it stops once the endless query runs.
    s.stopAsked = [&] {
        ++asked;
        pressed = 0;
        return stopping;
    };
    std::vector<Outcome> got(ex.tests.size());
    LoadFault load;
    const std::vector<bool> all(ex.tests.size(), true);
    bool stopped = false;
    s.prepare = [&] { return !stopped; };
    runTests(program, ex, all, s, 0, load, [&](size_t i, const Outcome& o) {
        got[i] = o;
        if (i == 0) {  // a key arrives while the next test runs, and this one stops it
            stopping = true;
            pressed = 1;
        }
        if (i == 1) stopped = true;
    });
    ASSERT_FALSE(load.failed);
    EXPECT_GE(asked, 2);
    EXPECT_EQ(got[0].kind, Outcome::Answers);
    ASSERT_EQ(got[0].answers.size(), 1u);
    EXPECT_EQ(platform::cp866ToUtf8(got[0].answers[0]), "_A = 21, _B = 42");
    EXPECT_EQ(got[1].kind, Outcome::Stopped);  // long before its billion steps
    EXPECT_EQ(got[2].kind, Outcome::Crash);    // not started
}

TEST(Check, WorkFolderKeepsFilesInside) {
    char base[] = "/tmp/korventa-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(base));
    const std::string dir = base;
    std::ofstream(dir + "/data.txt") << "7\n";
    Exercise ex = parsed(
        "название: Файлы\nфайлы: data.txt\n"
        "== тест\nзапрос: see('data.txt'), read(_X), seen.\nответ: _X = 7\n"
        "== тест\nзапрос: tell('new.txt'), write(5), nl, told, see('new.txt'), read(_A).\n"
        "ответ: _A = 5\n"
        "== тест\nзапрос: tell('../out.txt').\nошибка: 110\n"
        "== тест\nзапрос: see('new.txt').\nошибка: 110\n");
    ex.folder = dir;
    std::string used;
    {
        WorkFolder folder(ex);
        ASSERT_FALSE(folder.path().empty());
        used = folder.path();
        RunSettings s;
        s.fileFolder = folder.path();
        s.prepare = [&folder] { return folder.refill(); };
        CheckReport r = checkProgram(ex, lines("p.\n"), true, s);
        for (size_t i = 0; i < r.tests.size(); ++i)
            EXPECT_EQ(verdictOf(r, i), TestResult::Passed)
                << i << " " << platform::cp866ToUtf8(outcomeText(r.tests[i].got));  // each afresh
    }
    struct stat st;
    EXPECT_NE(stat(used.c_str(), &st), 0);  // removed with what the program wrote
    EXPECT_NE(stat((dir + "/out.txt").c_str(), &st), 0);
    EXPECT_TRUE(removeTree(dir));
}

}  // namespace
}  // namespace korventa::exercise
