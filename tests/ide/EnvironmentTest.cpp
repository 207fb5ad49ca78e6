// The environment's life: the banner and the start on a file, the menu bar and its inert
// items, runs of the interpreter with the screens swapped (F9, Отладка, F10 back, Alt-F5),
// Ctrl-C out of a run, quitting with the save question, and the text kept on a bad exit.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "EnvironmentFixture.h"
#include "ide/HelpCompiler.h"

namespace korventa::ide {
namespace {

using test::cp;
using test::readBytes;
using test::writeBytes;

using EnvTest = test::EnvironmentTest;

constexpr const char* kRunStatus =
    " ; - Альтернативные решения F10 - Возврат в редактор Ctrl-C - Выход из системы";

TEST_F(EnvTest, BannerStaysOnTheUserScreenAndNonameReadsNothing) {
    writeBytes("NONAME.PRO", "n(1).\r\n");
    start("noname.pro", "<A-F5> ");
    EXPECT_EQ(test::rowText(scr, 1).find("Редактируется: noname.pro") != std::string::npos, true);
    EXPECT_EQ(line(0), "");
    // Two empty lines, then the banner: it starts row 3.
    const std::string user = screenWith("-- KORVENTA v1.1 --");
    EXPECT_EQ(user.find("-- KORVENTA v1.1 -- Учебная система логического программирования"), 2u * 81)
        << user;
}

TEST_F(EnvTest, MenuBarEscGoesToTheEditorAndInertItemsChangeNothing) {
    // Сменить Директорию left with Esc changes nothing either.
    start("", "<Esc><Esc>a<Esc>кФ<Up><Enter><Esc><Esc>b<F1> ");
    EXPECT_TRUE(shown("│ Файл Редактор Поиск Запуск Отладка Окно Опции Выход Подсказка │"));
    EXPECT_TRUE(shown("Загрузить"));
    EXPECT_TRUE(shown("Нет файла korv.hlp"));
    EXPECT_EQ(line(0), "ab");
    EXPECT_TRUE(scriptRanOut);
}

TEST_F(EnvTest, RunAnswersQueriesAndF10ReturnsToTheSameEditorScreen) {
    writeBytes("P.PRO", "p(1).\r\np(2).\r\n");
    start("p.pro", "<F9>p(_X).<Enter>;;<F10><A-F5> ");
    // The query screen: its status line in row 1, keys in red on cyan, the rest yellow.
    const int prompt = indexWith(kRunStatus);
    ASSERT_GE(prompt, 0) << seen.back();
    const auto& run = cells[static_cast<size_t>(prompt)];
    EXPECT_EQ(screen::cellAttr(run[1]), 0x34);   // ";"
    EXPECT_EQ(screen::cellAttr(run[2]), 0x3E);
    EXPECT_TRUE(shown("_X = 2"));

    // F10: the editor's screen exactly as F9 left it; the text unchanged. The keys are served
    // in order: F9 is key 0, Alt-F5 key 11, the blank after it key 12.
    ASSERT_GE(cells.size(), 13u);
    EXPECT_EQ(cells[0], cells[11]);
    EXPECT_EQ(line(0), "p(1).");
    EXPECT_FALSE(env->editor.modified);

    // Alt-F5: the run's last screen until a key, then the editor again.
    const std::string user = seen[12];
    EXPECT_NE(user.find("_X = 2"), std::string::npos) << user;
    EXPECT_NE(user.find("Нет"), std::string::npos) << user;
    EXPECT_EQ(std::vector<uint16_t>(scr.data(), scr.data() + 80 * 25), cells[0]);
}

// After an error in the text the editor opens on it: the line of a syntax error and the column
// where the reader stopped, the line of a failing query, the end of a last clause without its
// dot. An error in a typed query leaves the cursor where it was.
TEST_F(EnvTest, ErrorInTheTextPutsTheCursorOnIt) {
    struct Case {
        const char* name;
        const char* text;
        int32_t line;
        int column;  // -1: any
    };
    const Case cases[] = {
        {"syntax error", "a.\r\nb :- c d.\r\nc.\r\n", 1, 8},
        {"after a dot on the same line", "a.\r\nb. c :- d e.\r\n", 1, 11},
        {"failing query", "a.\r\n\r\n?- _X is 1/0.\r\nb.\r\n", 2, -1},
        {"no dot at the end", "a.\r\nb :- c\r\n", 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("e.pro", c.text);
        seen.clear();
        start("e.pro", "<F9> <Esc>");
        EXPECT_TRUE(shown("Для возврата в редактор нажмите на любую клавишу."));
        EXPECT_EQ(env->editor.cursorLine(), c.line);
        if (c.column >= 0) {
            EXPECT_EQ(env->editor.cursorCol, c.column);
        }
        const std::string status = "═ " + std::to_string(c.line) + ":";
        EXPECT_NE(seen.back().find(status), std::string::npos) << seen.back();
        freshEnvironment();
    }
    writeBytes("e.pro", "a.\r\nb.\r\nc.\r\n");
    start("e.pro", "<Down><Down><F9>x(.<Enter><F10>");
    EXPECT_EQ(env->editor.cursorLine(), 2);
}

// Up at the prompt recalls the queries of earlier runs of the same session too.
TEST_F(EnvTest, UpAtThePromptRecallsAQueryOfAnEarlierRun) {
    writeBytes("p.pro", "p(41).\r\n");
    // The second run is on a changed text: its answer comes from the recalled query.
    start("p.pro", "<F9>p(_X).<Enter> <F10><Right><Right><Right><Del>2<F9><Up><Enter> <F10>");
    EXPECT_EQ(env->queryHistory, std::vector<std::string>{"p(_X)."});
    EXPECT_GE(indexWith("_X = 41"), 0);
    EXPECT_GT(indexWith("_X = 42"), indexWith("_X = 41"));
}

TEST_F(EnvTest, OtladkaRunsUnderTheTracer) {
    writeBytes("P.PRO", "p(1).\r\n");
    start("p.pro", "<Esc>Оp(_X).<Enter>н<Enter><F10>");
    EXPECT_TRUE(shown("Н)ЕТРАС"));
    EXPECT_TRUE(shown("ВЫЗ"));
    EXPECT_TRUE(shown("_X = 1"));
    EXPECT_NE(title().find("Редактируется: p.pro"), std::string::npos);
}

TEST_F(EnvTest, CtrlCInARunEndsTheProgramDeletesTheTempFileAndKeepsTheText) {
    writeBytes("$$TEMP$$.PRO", "t\r\n");
    writeBytes("X.PRO", "x(1).\r\n");
    start("x.pro", "y<F9><C-c>");
    EXPECT_FALSE(scriptRanOut);
    EXPECT_EQ(env->ended, EndReason::CtrlC);
    EXPECT_FALSE(std::filesystem::exists("$$TEMP$$.PRO"));
    // The screen stays as the run left it.
    EXPECT_EQ(test::rowText(scr, 1).rfind(kRunStatus, 0), 0u);

    // Ending this way, the changed text goes beside the file, never over it.
    std::string path;
    EXPECT_TRUE(rescue::saveIfModified(path));
    EXPECT_EQ(path, "X.PRO.save");
    EXPECT_EQ(readBytes("X.PRO.save"), "yx(1).\r\n");
    EXPECT_EQ(readBytes("X.PRO"), "x(1).\r\n");
}

TEST_F(EnvTest, SignalPathWritesTheChangedTextInTheFilesOwnForm) {
    writeBytes("u.pro", "% Привет\n");
    start("u.pro", "<End>!");
    rescue::onAbnormalExit(SIGTERM);
    EXPECT_EQ(readBytes("u.pro.save"), "% Привет!\n");
    EXPECT_EQ(readBytes("u.pro"), "% Привет\n");

    // An unchanged text leaves nothing behind.
    std::filesystem::remove("u.pro.save");
    env->editor.modified = false;
    rescue::onAbnormalExit(SIGTERM);
    EXPECT_FALSE(std::filesystem::exists("u.pro.save"));
}

TEST_F(EnvTest, SignalPathKeepsTheLineEndsOfACp866File) {
    writeBytes("c.pro", cp("р.") + "\n");
    start("c.pro", "<End>!");
    rescue::onAbnormalExit(SIGTERM);
    EXPECT_EQ(readBytes("c.pro.save"), cp("р.!") + "\n");
}

TEST_F(EnvTest, CtrlF1FindsTheTopicOfABuiltInNameAtTheLineStart) {
    const HelpCompileResult help = compileHelp(
        "@width 30\n@height 6\n@contents a\n@missing none\n"
        "=== a Index\nthe index\n=== b ДОБ\n@index ДОБ assert\nadds a clause\n"
        "=== none None\nno such word\n");
    ASSERT_TRUE(help.errors.empty());
    writeBytes(kHelpFileName, help.bytes);
    writeBytes("P.PRO", cp("ДОБ(x).") + "\r\n");
    // The environment as it starts, with its own help viewer.
    env = std::make_unique<Environment>(scr, kbd, size_t(4) << 20);
    env->bannerDelayMs = 0;
    start("p.pro", "<C-F1><Esc><End><C-F1><Esc>");
    const int first = indexWith("adds a clause");
    EXPECT_GE(first, 0);
    EXPECT_GT(indexWith("no such word"), first) << "after the full stop there is no word";
}

TEST_F(EnvTest, QuitWithoutChangesAsksNothing) {
    writeBytes("$$TEMP$$.PRO", "t\r\n");
    start("", "<A-x>");
    EXPECT_FALSE(scriptRanOut);
    EXPECT_EQ(env->ended, EndReason::Quit);
    EXPECT_FALSE(shown("Сохранить его ?"));
    EXPECT_FALSE(std::filesystem::exists("$$TEMP$$.PRO"));
}

TEST_F(EnvTest, QuitQuestionCancelThenNo) {
    // Esc goes back; Нет from the menu bar's Выход ends without writing anything.
    start("", "x<A-x><Esc><Esc>ВН");
    EXPECT_TRUE(shown(" Файл изменен. Сохранить его ? "));
    EXPECT_FALSE(scriptRanOut);
    EXPECT_EQ(env->ended, EndReason::Quit);
    EXPECT_FALSE(std::filesystem::exists("NONAME.PRO"));
    // Answered, the question leaves nothing to rescue.
    std::string path;
    EXPECT_FALSE(rescue::saveIfModified(path));
}

TEST_F(EnvTest, QuitWithYesSavesFirst) {
    start("", "x<A-x>Д");
    EXPECT_EQ(env->ended, EndReason::Quit);
    EXPECT_EQ(readBytes("NONAME.PRO"), "x\r\n");
}

TEST_F(EnvTest, QuitWithYesWhoseSaveFailsStaysInTheEditor) {
    std::filesystem::create_directory("dir.pro");
    start("dir.pro", " x<A-x>Д ");
    EXPECT_TRUE(shown("Невозможно открыть файл !!!"));
    EXPECT_TRUE(scriptRanOut);  // the program did not end by itself
    EXPECT_TRUE(env->editor.modified);
    EXPECT_EQ(line(0), "x");
}

}  // namespace
}  // namespace korventa::ide
