// What the environment asks of exercises: an exercise file told from a program by its first
// lines, the name of the student's program beside it, and a check in child processes that a
// parent of any size can run and abandon.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "ExerciseLines.h"
#include "exercise/Exercise.h"
#include "exercise/Isolated.h"
#include "platform/Cp866.h"
#include "platform/ProgramFile.h"

namespace korventa::exercise {
namespace {

using testing::lines;

TEST(ExerciseFiles, FirstLinesTellAnExerciseFromAProgram) {
    struct Case {
        const char* text;
        bool exercise;
    };
    const Case cases[] = {
        {"% Предки / Ancestors\n\nназвание: Предки\n== тест\n", true},
        {"TITLE: Ancestors\n", true},
        {"шаги: 100\nназвание: x\n", true},
        {"  == задание\n", true},
        {"название :- верно.\n", false},  // a rule whose head is the word
        {"название(предки).\n", false},
        {"родитель(том, боб).\nназвание: x\n", false},
        {"% только комментарий\n", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(looksLikeExercise(lines(c.text)), c.exercise) << c.text;

    // From a file, UTF-8 or CP866, however long the rest.
    const std::string dir = std::filesystem::temp_directory_path() / ("korventa-ex-" + std::to_string(getpid()));
    std::filesystem::create_directory(dir);
    std::ofstream(dir + "/utf8.txt") << "% Задача\nназвание: Факты\n" << std::string(9000, '%') << "\n";
    std::ofstream(dir + "/cp866.txt") << platform::utf8ToCp866("название: Факты\r\n== тест\r\n");
    std::ofstream(dir + "/prog.pro") << platform::utf8ToCp866("родитель(том, боб).\r\n");
    platform::FileForm form;
    EXPECT_TRUE(isExerciseFile(dir + "/utf8.txt", &form));
    EXPECT_TRUE(form.utf8);
    EXPECT_TRUE(form.lfOnly);
    EXPECT_TRUE(isExerciseFile(dir + "/cp866.txt", &form));
    EXPECT_FALSE(form.utf8);
    EXPECT_FALSE(isExerciseFile(dir + "/prog.pro"));
    EXPECT_FALSE(isExerciseFile(dir + "/missing.txt"));
    EXPECT_FALSE(isExerciseFile(dir));
    // A pipe with a writer that says nothing is not waited for.
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    const int writer = ::open((dir + "/pipe").c_str(), O_RDWR);
    EXPECT_FALSE(isExerciseFile(dir + "/pipe"));
    ::close(writer);
    std::filesystem::remove_all(dir);
}

TEST(ExerciseFiles, TheProgramIsNamedAfterTheExercise) {
    const std::pair<const char*, const char*> cases[] = {
        {"ancestors.txt", "ancestors.pro"},
        {"03-ancestors/ancestors.txt", "03-ancestors/ancestors.pro"},
        {"A/B.TXT", "A/B.PRO"},
        {"Task.Txt", "Task.pro"},
        {"dir.v2/task", "dir.v2/task.pro"},  // the dot of a folder is no extension
        {"task.pro", "task.pro.pro"},        // never the exercise's own file
        {"TASK.PRO", "TASK.PRO.PRO"},
    };
    for (const auto& [exercise, program] : cases) EXPECT_EQ(programFileName(exercise), program) << exercise;
}

Exercise endless() {
    Exercise ex;
    ExerciseError err;
    EXPECT_TRUE(parseExercise(lines("название: Цикл\nшаги: 1000000000\nвремя: 60\n"
                                    "== тест\nзапрос: п.\nнет\n== тест\nзапрос: п.\nнет\n"),
                              ex, err));
    return ex;
}

TEST(ExerciseFiles, AnAbandonedCheckLeavesNoChild) {
    const Exercise ex = endless();
    int asked = 0;
    // A hundred million tries in constant depth: no limit of the run ends it before the check
    // is abandoned (a plain `п :- п.` would end at once in error 108 of the small model).
    const IsolatedRun run = runIsolated(lines("ц(0). ц(1). ц(2). ц(3). ц(4). ц(5). ц(6). ц(7). ц(8). ц(9).\n"
                                              "п :- ц(_A), ц(_B), ц(_C), ц(_D), ц(_E), ц(_F), ц(_G), ц(_H), ЛОЖЬ.\n"),
                                        ex, wantedTests(ex, true),
                                        [&asked] { return ++asked > 2; });
    EXPECT_TRUE(run.abandoned);
    EXPECT_EQ(asked, 3);
    // The child is gone and waited for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ExerciseFiles, AParentWithMuchAddressSpaceStillChecks) {
    // The environment has its stacks and libraries mapped before any check: a child's limit
    // counts from there.
    const size_t reserved = size_t(3) << 30;
    void* big = ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(big, MAP_FAILED);
    Exercise ex;
    ExerciseError err;
    ASSERT_TRUE(parseExercise(lines("название: Факт\n== тест\nзапрос: п(_X).\nответ: _X = 1\n"), ex, err));
    const IsolatedRun run = runIsolated(lines("п(1).\n"), ex, wantedTests(ex, true));
    ::munmap(big, reserved);
    EXPECT_FALSE(run.load.failed) << run.load.kind;
    ASSERT_EQ(run.outcomes.size(), 1u);
    EXPECT_EQ(run.outcomes[0].kind, Outcome::Answers) << run.outcomes[0].crash;
}

}  // namespace
}  // namespace korventa::exercise
