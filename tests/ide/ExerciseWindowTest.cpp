// Exercises in the environment: an exercise opened at start or from the file list shows its
// task and puts the student's program in the editor (made from the starter once, never
// written over), F1 brings the task back, Проверить and F8 show the report of the visible
// tests, and Enter on a test starts a run with its query on the query line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "EnvironmentFixture.h"

namespace korventa::ide {
namespace {

using test::readBytes;
using test::writeBytes;

using ExerciseEnvTest = test::EnvironmentTest;

// UTF-8 with LF line ends, as a teacher's editor of today writes it.
constexpr const char* kExercise =
    "% Предки / Ancestors\n"
    "название: Предки\n"
    "название.en: Ancestors\n"
    "\n"
    "== задание\n"
    "Определите предок(X, Y).\n"
    "== задание.en\n"
    "Define предок(X, Y).\n"
    "== заготовка\n"
    "родитель(том, боб).\n"
    "родитель(боб, энн).\n"
    "== образец\n"
    "родитель(том, боб).\n"
    "родитель(боб, энн).\n"
    "предок(_X, _Y) :- родитель(_X, _Y).\n"
    "предок(_X, _Y) :- родитель(_X, _Z), предок(_Z, _Y).\n"
    "== тест дети\n"
    "запрос: предок(том, боб).\n"
    "ответ: да\n"
    "== тест потомки\n"
    "запрос: предок(том, _П).\n"
    "ответ: _П = боб\n"
    "ответ: _П = энн\n"
    "== тест предки Энн\n"
    "запрос: предок(_П, энн).\n"
    "== тест у Энн нет детей\n"
    "запрос: предок(энн, _П).\n"
    "нет\n"
    "скрытый\n";

// Right for the children, short of the grandchildren.
constexpr const char* kNoRecursion =
    "родитель(том, боб).\r\nродитель(боб, энн).\r\nпредок(_X, _Y) :- родитель(_X, _Y).\r\n";

TEST_F(ExerciseEnvTest, OpeningAtStartMakesTheProgramFromTheStarterAndF1BringsTheTaskBack) {
    writeBytes("ancestors.txt", kExercise);
    // Key 0: the task; Tab (key 1: in English); Esc; F1 in the editor (key 3: the task again);
    // Esc; Esc to the bar, Подсказка (key 6: the help, not the task).
    start("ancestors.txt", "<Tab><Esc><F1><Esc><Esc>д<Esc> ");
    ASSERT_GE(seen.size(), 7u);
    EXPECT_NE(seen[0].find("Задание: Предки"), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("Определите предок(X, Y)."), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("Программа: ancestors.pro"), std::string::npos) << seen[0];
    EXPECT_NE(seen[1].find("Задание: Ancestors"), std::string::npos) << seen[1];
    EXPECT_NE(seen[1].find("Define предок(X, Y)."), std::string::npos) << seen[1];
    EXPECT_EQ(seen[2].find("Задание:"), std::string::npos) << seen[2];
    EXPECT_NE(seen[3].find("Задание: Ancestors"), std::string::npos) << seen[3];
    EXPECT_NE(seen[6].find("Нет файла korv.hlp"), std::string::npos) << seen[6];
    EXPECT_EQ(seen[6].find("Задание:"), std::string::npos) << seen[6];

    // The student's file, made beside the exercise in the exercise's own form.
    EXPECT_EQ(readBytes("ancestors.pro"), "родитель(том, боб).\nродитель(боб, энн).\n");
    EXPECT_NE(title().find("Редактируется: ancestors.pro"), std::string::npos) << title();
    EXPECT_EQ(line(0), "родитель(том, боб).");
    EXPECT_FALSE(env->editor.modified);
    EXPECT_TRUE(env->exercises.isOpen());
}

TEST_F(ExerciseEnvTest, TheStudentsWorkIsReadNeverWrittenOver) {
    writeBytes("ancestors.txt", kExercise);
    writeBytes("ANCESTORS.PRO", kNoRecursion);  // found whatever the letters' case
    start("ancestors.txt", "<Esc> ");
    EXPECT_EQ(readBytes("ANCESTORS.PRO"), kNoRecursion);
    EXPECT_FALSE(std::filesystem::exists("ancestors.pro"));
    EXPECT_EQ(line(2), "предок(_X, _Y) :- родитель(_X, _Y).");

    if (::geteuid() == 0) return;  // the folder below would not keep root out
    freshEnvironment();
    std::filesystem::create_directory("locked");
    writeBytes("locked/task.txt", kExercise);
    std::filesystem::permissions("locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    start("locked/task.txt", "<Esc> ");
    EXPECT_TRUE(shown("Невозможно создать файл locked/task.pro")) << seen.front();
    EXPECT_EQ(line(1), "родитель(боб, энн).");  // the starter, to be saved elsewhere
    EXPECT_TRUE(env->editor.modified);
    std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
}

TEST_F(ExerciseEnvTest, F8ReportsTheVisibleTestsAndEnterTypesAFailedTestsQuery) {
    writeBytes("ancestors.txt", kExercise);
    writeBytes("ancestors.pro", kNoRecursion);
    // The report opens on the first failed test: Enter starts a run with its query typed,
    // Enter there answers it.
    start("ancestors.txt", "<Esc><F8><Enter><Enter>;;<F10> ");
    const std::string report = screenWith("Проверка: Предки");
    ASSERT_FALSE(report.empty());
    for (const char* text : {"Решено 1 из 3 тестов, 1 из 3 баллов", "Скрытых тестов: 1 (их проверит преподаватель)",
                             "Тест дети: пройден", "Тест потомки: не все ответы",
                             "нет ожидаемого ответа: _П = энн", "Тест предки Энн: не все ответы",
                             "нет ожидаемого ответа: _П = том"})
        EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
    EXPECT_EQ(report.find("Энн нет детей"), std::string::npos) << report;  // hidden: not run
    EXPECT_TRUE(shown("?-предок(том, _П)."));
    EXPECT_TRUE(shown("_П = боб"));
    EXPECT_TRUE(shown("_П = энн"));
    // Back in the editor with the text as it was.
    EXPECT_EQ(line(2), "предок(_X, _Y) :- родитель(_X, _Y).");
    EXPECT_TRUE(scriptRanOut);
}

TEST_F(ExerciseEnvTest, TheRunMenuChecksAndShowsTheTaskWhileAnExerciseIsOpen) {
    writeBytes("ancestors.txt", kExercise);
    writeBytes("ancestors.pro", kNoRecursion);
    start("ancestors.txt", "<Esc><Esc>З<Esc>ЗП<Esc><Esc>Зд<Esc>");
    EXPECT_TRUE(shown("│Проверить │"));
    EXPECT_TRUE(shown("Решено 1 из 3 тестов"));
    // Задание from the menu: the task once more, after the report.
    EXPECT_GT(static_cast<int>(seen.size()) - 1, indexWith("Решено 1 из 3"));
    int tasks = 0;
    for (const std::string& s : seen) tasks += s.find("Задание: Предки") != std::string::npos;
    EXPECT_GE(tasks, 2);

    // Without an exercise Запуск runs at once, and F8 does nothing.
    freshEnvironment();
    seen.clear();
    start("", "a<F8>b<Esc>З<F10>");
    EXPECT_EQ(line(0), "ab");
    EXPECT_FALSE(shown("Проверить"));
    EXPECT_TRUE(shown("F10 - Возврат в редактор"));
}

TEST_F(ExerciseEnvTest, FromTheFileListAndAProgramThatDoesNotLoad) {
    writeBytes("ancestors.txt", kExercise);
    writeBytes("ancestors.pro", "родитель(том, боб).\r\n\r\nпредок(_X, _Y) :- родитель(_X, _Y.\r\n");
    // F3, a wildcard of the exercise files, the one listed; the task, Esc; F8: the load fault
    // is chosen, and Enter goes to its line.
    start("", "<F3>*.txt<Enter><Enter><Esc><F8><Enter> ");
    EXPECT_TRUE(shown("Задание: Предки"));
    const std::string report = screenWith("Программа не загружена");
    EXPECT_NE(report.find("ошибка"), std::string::npos) << report;
    EXPECT_NE(report.find("Enter - к строке с ошибкой"), std::string::npos) << report;
    EXPECT_EQ(env->editor.cursorLine(), 2);
    EXPECT_NE(title().find("ancestors.pro"), std::string::npos) << title();
}

TEST_F(ExerciseEnvTest, AnExerciseThatCannotBeUsedOpensAsItsText) {
    writeBytes("empty.txt", "название: Пустое\n== задание\nНичего.\n");
    start("empty.txt", "<Esc>");
    EXPECT_TRUE(shown("Упражнение не годно: в упражнении нет ни одного теста"));
    EXPECT_FALSE(env->exercises.isOpen());
    EXPECT_EQ(line(0), "название: Пустое");
    EXPECT_FALSE(std::filesystem::exists("empty.pro"));
}

}  // namespace
}  // namespace korventa::ide
