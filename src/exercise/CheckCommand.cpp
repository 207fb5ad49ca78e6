// The check from the command line: the exercise read, the programs found (files given, or the
// program files of folders given), each run in a child process of its own, and the report in
// the form asked for.
#include "exercise/CheckCommand.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "exercise/Check.h"
#include "exercise/Exercise.h"
#include "exercise/Isolated.h"
#include "exercise/Report.h"
#include "platform/Cp866.h"
#include "platform/ProgramFile.h"
#include "platform/Text.h"

namespace korventa::exercise {

namespace {

// Turns the words after --check into a report on stdout and an exit status. One pass fills the
// options, then the exercise is read; with no program named, only the exercise itself is checked.
// Otherwise the paths become a flat list of files, the tests to run are chosen once for the whole
// command, and the model is run once if some chosen test depends on it. Each file is then run and
// judged against the same expectations, giving one report per file in the order of the list.
// Outcomes, expectations and the chosen flags all share the index of the exercise's tests, so that
// order must not change on the way.
enum class Format { Text, Json, Junit };

// An empty exercise or csv means it was not given; of a repeated --csv or --format the last one
// counts.
struct Options {
    std::string exercise;
    std::vector<std::string> programs;  // files and folders as given
    bool grade = false;
    std::string csv;
    Format format = Format::Text;
};

// The size must be above 4, so a file called just ".pro" is left out while "A.PRO" is taken.
bool endsWithPro(const std::string& name) {
    return name.size() > 4 && platform::equalsIgnoringCase(name.substr(name.size() - 4), ".pro");
}

// A path that cannot be examined is no folder; it goes on as a file, and the failure to read it is
// then reported.
bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The program files of a folder, by name.
std::vector<std::string> folderPrograms(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (!endsWithPro(name)) continue;
            // back() needs a folder name that is not empty; isFolder has seen to that, as stat
            // fails on an empty path.
            std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
            struct stat st;
            // The name alone is not enough: a subfolder called "old.pro" is passed over, and
            // subfolders are not searched.
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(path);
        }
        ::closedir(d);
    }
    // readdir promises no order, so sorting keeps the report's rows the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

void writeOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The exercise's own check: its model against the tests with written answers.
int checkItself(const Exercise& ex) {
    const std::vector<bool> all = wantedTests(ex, true);
    IsolatedRun model;
    // Without a model no child is started, and checkExercise judges the exercise with an empty set
    // of outcomes.
    if (!ex.model.empty()) model = runIsolated(ex.model, ex, all);
    std::vector<std::string> faults = checkExercise(ex, model.outcomes, model.load);
    // The files the exercise gives its programs must be there.
    WorkFolder folder(ex);
    // A trial refill copies every listed file, so a single missing one makes the exercise unfit
    // here rather than in a student's check.
    if (ex.files == FileAccess::Folder && !folder.refill())
        faults.push_back(platform::utf8ToCp866("файлы упражнения не найдены в его папке"));
    int hidden = 0;
    for (const Test& t : ex.tests) hidden += t.hidden;
    std::string out = "Упражнение: " + platform::cp866ToUtf8(ex.title) + "\n";
    out += "Тестов: " + std::to_string(ex.tests.size()) + " (скрытых: " + std::to_string(hidden) +
           "), баллов: " + std::to_string(ex.totalPoints()) + "\n";
    out += std::string("Образец решения: ") + (ex.model.empty() ? "нет" : "есть") + "\n";
    for (const std::string& f : faults) out += "Ошибка: " + platform::cp866ToUtf8(f) + "\n";
    out += faults.empty() ? "Упражнение годно к проверке\n" : "Упражнение не годно к проверке\n";
    writeOut(out);
    // Status 1 has no place here, since there is no program whose tests could fail.
    return faults.empty() ? 0 : 2;
}

}  // namespace

int runCheckCommand(int argc, char** argv) {
    Options opt;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--grade") {
            opt.grade = true;
        } else if (a.rfind("--csv=", 0) == 0 && a.size() > 6) {
            // 6 is the length of "--csv="; with nothing after it the word falls through to the bad
            // option below.
            opt.csv = a.substr(6);
        } else if (a == "--format=text") {
            opt.format = Format::Text;
        } else if (a == "--format=json") {
            opt.format = Format::Json;
        } else if (a == "--format=junit") {
            opt.format = Format::Junit;
        } else if (!a.empty() && a[0] == '-') {
            // Every other word starting with "-" is refused, so a file named "-a.pro" has to be
            // given as "./-a.pro".
            std::fprintf(stderr, "korventa: bad option %s (see korventa --help)\n", a.c_str());
            return 2;
        } else if (opt.exercise.empty()) {
            opt.exercise = a;
        } else {
            opt.programs.push_back(a);
        }
    }
    if (opt.exercise.empty()) {
        std::fprintf(stderr, "korventa: --check needs an exercise file (see korventa --help)\n");
        return 2;
    }
    Exercise ex;
    ExerciseError err;
    if (!readExercise(opt.exercise, ex, err)) {
        std::string where = opt.exercise;
        if (err.line > 0) where += ":" + std::to_string(err.line);
        std::fprintf(stderr, "korventa: %s: %s\n", where.c_str(), platform::cp866ToUtf8(err.message).c_str());
        return 2;
    }
    if (opt.programs.empty()) return checkItself(ex);

    // The programs: files as given, folders' program files by name.
    std::vector<std::string> files;
    // Two paths make a table, and so does one folder, even if it holds a single program.
    bool table = opt.programs.size() > 1;
    for (const std::string& p : opt.programs) {
        if (isFolder(p)) {
            table = true;
            for (const std::string& f : folderPrograms(p)) files.push_back(f);
        } else {
            files.push_back(p);
        }
    }
    // A table implies grading: checking a folder runs the hidden tests even without --grade.
    const bool grading = opt.grade || table;
    const std::vector<bool> wanted = wantedTests(ex, grading);
    int hiddenLeft = 0;
    // With 5 tests, 2 of them hidden, and no grading, 3 are run and hiddenLeft is 2, which the
    // text report receives.
    for (size_t i = 0; i < ex.tests.size(); ++i) hiddenLeft += !wanted[i];

    // The model's outcomes, once for every program.
    std::vector<Outcome> model(ex.tests.size());
    bool needModel = false;
    // If every wanted test has its own written expectation and none compares the model's output,
    // the model is not run at all.
    for (size_t i = 0; i < ex.tests.size(); ++i)
        needModel = needModel || (wanted[i] && (ex.tests[i].expect == Expect::Model || ex.tests[i].compareOutput));
    if (needModel) {
        // Every test of the model, hidden ones too: its soundness is judged on all of them.
        IsolatedRun m = runIsolated(ex.model, ex, wantedTests(ex, true));
        std::vector<std::string> faults = checkExercise(ex, m.outcomes, m.load);
        if (!faults.empty()) {
            for (const std::string& f : faults)
                std::fprintf(stderr, "korventa: %s: %s\n", opt.exercise.c_str(), platform::cp866ToUtf8(f).c_str());
            return 2;
        }
        model = m.outcomes;
    }
    const std::vector<Outcome> expected = expectations(ex, model);

    std::vector<CheckReport> reports;
    bool unusable = false;
    for (const std::string& f : files) {
        platform::FileText text;
        CheckReport r;
        if (platform::readProgramFile(f, text) != platform::LoadStatus::Ok) {
            r.unreadable = true;
            r.unreadableWhy = std::strerror(errno);
            unusable = true;
            // An unreadable file still gets one result per test, in the exercise's order, so its
            // report lines up with the others.
            for (size_t i = 0; i < ex.tests.size(); ++i) {
                TestResult t;
                t.name = ex.tests[i].name;
                t.maxPoints = ex.tests[i].points;
                t.verdict = wanted[i] ? TestResult::NotLoaded : TestResult::Skipped;
                r.tests.push_back(t);
            }
        } else {
            IsolatedRun run = runIsolated(text.text.lines, ex, wanted);
            r = judge(ex, expected, run.load, run.outcomes, wanted);
        }
        // Set after both branches, because the result of judge replaces r as a whole.
        r.program = f;
        reports.push_back(std::move(r));
    }

    switch (opt.format) {
    case Format::Json: writeOut(jsonReport(ex, reports)); break;
    case Format::Junit: writeOut(junitReport(ex, reports)); break;
    case Format::Text:
        if (table) {
            writeOut(tableReport(ex, reports));
        } else {
            for (size_t i = 0; i < reports.size(); ++i) {
                if (i) writeOut("\n");
                writeOut(textReport(ex, reports[i], grading ? 0 : hiddenLeft));
            }
        }
        break;
    }
    // The CSV file comes in addition to the report above, whatever its format.
    if (!opt.csv.empty()) {
        std::string csv = csvReport(ex, reports);
        std::FILE* out = std::fopen(opt.csv.c_str(), "wb");
        bool ok = out && std::fwrite(csv.data(), 1, csv.size(), out) == csv.size();
        // Buffered bytes may reach the disk only at fclose, so a full disk can first show here; a
        // failure gives status 2 even if every test passed.
        if (out && std::fclose(out) != 0) ok = false;
        if (!ok) {
            std::fprintf(stderr, "korventa: cannot write %s: %s\n", opt.csv.c_str(), std::strerror(errno));
            return 2;
        }
    }
    std::fflush(stdout);
    // An unreadable file outranks a failed test: with one of each the status is 2, not 1.
    if (unusable) return 2;
    for (const CheckReport& r : reports)
        if (!r.allPassed()) return 1;
    return 0;
}

}  // namespace korventa::exercise
