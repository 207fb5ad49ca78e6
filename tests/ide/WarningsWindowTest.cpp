// The warnings' list before a run, in the whole environment: Enter goes to the chosen
// warning's place without running, Esc back to the editor where it was, F9 runs all the same;
// a long list scrolls to keep the chosen entry in view; without warnings, or with the option
// off, F9 runs at once.
#include <gtest/gtest.h>

#include <string>

#include "EnvironmentFixture.h"

namespace korventa::ide {
namespace {

using test::writeBytes;

using WarningsWindowTest = test::EnvironmentTest;

constexpr const char* kRunScreen = "F10 - Возврат в редактор";

TEST_F(WarningsWindowTest, EnterGoesToTheLineEscBackF9Runs) {
    writeBytes("W.PRO", "a.\r\np(_X) :- q.\r\nq.\r\nr :- writ(1).\r\n");
    struct Case { const char* keys; bool ran; int32_t line; int column; };
    const Case cases[] = {
        {"<F9><Down><Enter>", false, 3, 5},  // the second warning: writ, in line 3
        {"<F9><Enter>", false, 1, 2},        // the first: _X
        {"<Down><F9><Esc>", false, 1, 0},    // back where the cursor was
        {"<F9><F9>", true, 0, 0},
    };
    for (const Case& c : cases) {
        seen.clear();
        start("w.pro", std::string(c.keys) + "<F10>");
        EXPECT_TRUE(shown("Предупреждения: 2")) << c.keys;
        EXPECT_TRUE(shown("   1: Переменная _X встречается в клозе один раз")) << c.keys;
        EXPECT_TRUE(shown("   3: Нет правила или факта с именем writ. Может быть, имелось в виду")) << c.keys;
        EXPECT_EQ(shown(kRunScreen), c.ran) << c.keys;
        if (!c.ran) {
            EXPECT_EQ(env->editor.cursorLine(), c.line) << c.keys;
            EXPECT_EQ(env->editor.cursorCol, c.column) << c.keys;
        }
        freshEnvironment();
    }
}

TEST_F(WarningsWindowTest, ALongListScrollsWithTheChoice) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "p" + std::to_string(i) + "(_X).\r\n";
    writeBytes("L.PRO", text);
    start("l.pro", "<F9><End><Enter>");
    EXPECT_TRUE(shown("Предупреждения: 30"));
    EXPECT_FALSE(screenWith("Предупреждения: 30").find("  29: ") != std::string::npos);
    EXPECT_EQ(env->editor.cursorLine(), 29);
    freshEnvironment();
    seen.clear();
    start("l.pro", "<F9><PgDn><PgDn><PgDn><Home><PgDn><Enter>");
    EXPECT_EQ(env->editor.cursorLine(), 14);
}

TEST_F(WarningsWindowTest, NoListWithoutWarningsOrWithTheOptionOff) {
    writeBytes("C.PRO", "a.\r\n");
    start("c.pro", "<F9><F10>");
    EXPECT_TRUE(shown(kRunScreen));
    EXPECT_FALSE(shown("Предупреждения:"));
    freshEnvironment();
    seen.clear();
    writeBytes("W.PRO", "p(_X).\r\n");
    env->editor.options.warnings = false;
    start("w.pro", "<F9><F10>");
    EXPECT_TRUE(shown(kRunScreen));
    EXPECT_FALSE(shown("Предупреждения:"));
}

}  // namespace
}  // namespace korventa::ide
