// The window layer through the headless backend: boxes, shadows and saved areas, message and
// text boxes, the menu's key loop and hot keys, menus with actions, and the input line.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../support/WatchedKeys.h"
#include "platform/Cp866.h"
#include "platform/Headless.h"
#include "screen/Windows.h"

namespace korventa::screen {
namespace {

using platform::utf8ToCp866;

std::string cp(const char* utf8) { return utf8ToCp866(utf8); }

using korventa::testing::WatchedKeys;

class WindowsTest : public ::testing::Test {
protected:
    WindowsTest() : kbd(&keys), win(scr, kbd) {
        scr.setSoundDevice(&sound);
        scr.fillAt(80 * 25, 0xB1, 1, 1, 0x71);  // the desktop pattern
        win.frameStyle = kDoubleFrame;
        win.scheme.sound = false;
    }

    void script(const char* utf8) { ASSERT_TRUE(keys.keys.add(utf8)) << keys.keys.error(); }

    // Screen rows as UTF-8 text and as one letter per attribute.
    std::string text(int x1, int y1, int x2, int y2) const {
        return platform::dumpText(scr.data(), x1, y1, x2, y2);
    }
    std::string attrs(int x1, int y1, int x2, int y2) const {
        static const std::map<uint8_t, char> legend = {
            {0x71, '.'}, {0x1A, 'f'}, {0x1E, 't'}, {0x4E, 'S'}, {0x3E, 'i'},
            {0x3F, 'h'}, {0x4F, 'H'}, {0x08, 's'},
        };
        std::string out;
        for (int r = y1; r <= y2; ++r) {
            for (int c = x1; c <= x2; ++c) {
                auto it = legend.find(cellAttr(scr.cell(r, c)));
                out += it == legend.end() ? '?' : it->second;
            }
            out += '\n';
        }
        return out;
    }
    // Snapshot of the region at each key wait.
    void watch(int x1, int y1, int x2, int y2, bool withAttrs = false) {
        seen.clear();
        keys.onWait = [=, this] {
            seen.push_back(text(x1, y1, x2, y2) + (withAttrs ? attrs(x1, y1, x2, y2) : ""));
        };
    }

    Screen scr;
    WatchedKeys keys;
    platform::Keyboard kbd;
    platform::RecordedSound sound;
    Windows win;
    std::vector<std::string> seen;
};

TEST_F(WindowsTest, FrameHasBorderInteriorAndShadowAndBecomesTheWindow) {
    win.drawFrame(3, 2, 10, 5);
    EXPECT_EQ(text(2, 1, 13, 7),
              "▒▒▒▒▒▒▒▒▒▒▒▒\n"
              "▒╒══════╕▒▒▒\n"
              "▒│      │▒▒▒\n"
              "▒│      │▒▒▒\n"
              "▒╘══════╛▒▒▒\n"
              "▒▒▒▒▒▒▒▒▒▒▒▒\n"
              "▒▒▒▒▒▒▒▒▒▒▒▒\n");
    EXPECT_EQ(attrs(2, 1, 13, 7),
              "............\n"
              ".ffffffff...\n"
              ".fttttttfss.\n"
              ".fttttttfss.\n"
              ".ffffffffss.\n"
              "..sssssssss.\n"
              "............\n");
    EXPECT_EQ(scr.textAttr, 0x1E);
    EXPECT_EQ(scr.winLeft(), 4);
    EXPECT_EQ(scr.winTop(), 3);
    EXPECT_EQ(scr.winRight(), 9);
    EXPECT_EQ(scr.winBottom(), 4);
}

TEST_F(WindowsTest, ShadowAtTheScreenEdgesIsClipped) {
    win.drawFrame(74, 21, 79, 25);
    // Column 80 is shaded, column 81 would be the next row's first cell: it must stay.
    EXPECT_EQ(cellAttr(scr.cell(22, 80)), 0x08);
    EXPECT_EQ(attrs(1, 22, 1, 25), ".\n.\n.\n.\n");
    EXPECT_EQ(attrs(1, 1, 80, 1), std::string(80, '.') + "\n");
    win.drawFrame(70, 1, 80, 4);
    EXPECT_EQ(attrs(1, 2, 2, 5), "..\n..\n..\n..\n");
    EXPECT_EQ(attrs(71, 5, 80, 5), "ssssssssss\n");
}

TEST_F(WindowsTest, NestedAreasComeBackInReverseOrderWithTheirState) {
    scr.setWindow(5, 5, 40, 20);
    scr.gotoXY(3, 4);
    scr.textAttr = 0x4F;
    scr.blockCursor();
    const std::vector<Cell> before(scr.data(), scr.data() + 80 * 25);

    auto outer = win.saveArea(10, 5, 40, 15);
    win.drawFrame(10, 5, 38, 14);
    scr.hiddenCursor();
    auto inner = win.saveArea(20, 8, 60, 22);
    win.drawFrame(20, 8, 58, 21);
    scr.normalCursor();
    scr.gotoXY(2, 2);
    win.restoreArea(std::move(inner));
    EXPECT_EQ(scr.winLeft(), 11);  // the outer box's window again
    EXPECT_EQ(scr.cursorShape(), CursorShape::Hidden);
    win.restoreArea(std::move(outer));

    EXPECT_EQ(std::vector<Cell>(scr.data(), scr.data() + 80 * 25), before);
    EXPECT_EQ(scr.winLeft(), 5);
    EXPECT_EQ(scr.winTop(), 5);
    EXPECT_EQ(scr.winRight(), 40);
    EXPECT_EQ(scr.winBottom(), 20);
    EXPECT_EQ(scr.whereX(), 3);
    EXPECT_EQ(scr.whereY(), 4);
    EXPECT_EQ(scr.textAttr, 0x4F);
    EXPECT_EQ(scr.cursorShape(), CursorShape::Block);
}

TEST_F(WindowsTest, RestoringWithSoundOnPlaysOneToneARow) {
    win.scheme.sound = true;
    win.restoreArea(win.saveArea(1, 1, 5, 3));
    EXPECT_EQ(sound.log, "tone 120 tone 120 tone 360 tone 600 pause 30 tone 0");
}

TEST_F(WindowsTest, MessageBoxWaitsForAKeyAndDropsTheRest) {
    const std::vector<Cell> before(scr.data(), scr.data() + 80 * 25);
    script("xyz");
    watch(33, 10, 48, 14, true);
    win.messageBox(0, 0, cp("Нет файла"));  // n = 9: x = 40 - 4, y = 11
    ASSERT_EQ(seen.size(), 3u);  // the key awaited, then the two that were waiting
    EXPECT_EQ(seen[0],
              "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
              "▒▒▒╒═════════╕▒▒\n"
              "▒▒▒│Нет файла│▒▒\n"
              "▒▒▒╘═════════╛▒▒\n"
              "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
              "................\n"
              "...fffffffffff..\n"
              "...ftttttttttfss\n"
              "...fffffffffffss\n"
              "....ssssssssssss\n");
    EXPECT_EQ(keys.keys.remaining(), 0u);
    EXPECT_EQ(std::vector<Cell>(scr.data(), scr.data() + 80 * 25), before);
}

TEST_F(WindowsTest, TextBoxStaysWithTheCursorAfterItsLastLine) {
    std::vector<std::string> lines = {"one", "three"};
    auto save = win.openTextBox(0, 0, lines);  // w = 5: x = 40 - 2 - 1, y = 12 - 1
    EXPECT_EQ(text(37, 11, 43, 14),
              "╒═════╕\n"
              "│one  │\n"
              "│three│\n"
              "╘═════╛\n");
    EXPECT_EQ(scr.cursorCol(), 42);
    EXPECT_EQ(scr.cursorRow(), 13);
    EXPECT_EQ(scr.cursorShape(), CursorShape::Hidden);
    win.restoreArea(std::move(save));
    EXPECT_EQ(text(37, 11, 43, 11), "▒▒▒▒▒▒▒\n");
}

// --- menus -----------------------------------------------------------------------------------------

TEST_F(WindowsTest, MenuDrawsItemsHotKeysAndSelection) {
    // Visible lengths 15 and 4 (a caret outside brackets is shown): w = 15, so the box is
    // centred at x = 40 - 7 - 1, y = 12 - 2 / 2.
    std::vector<std::string> lines = {cp("Найти: [^Да] [ ^Нет ]"), "^ [x^Y]"};
    script("<Enter>");
    watch(32, 11, 50, 15, true);
    EXPECT_EQ(win.menu(0, 0, lines, 2), 2);
    ASSERT_EQ(seen.size(), 1u);
    // f frame, t text; i/h an item and its hot key; S/H the selected item and its hot key.
    EXPECT_EQ(seen[0],
              "╒═══════════════╕▒▒\n"
              "│Найти: Да  Нет │▒▒\n"
              "│^ xY           │▒▒\n"
              "╘═══════════════╛▒▒\n"
              "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒\n"
              "fffffffffffffffff..\n"
              "fttttttthitSHSSSfss\n"
              "fttihtttttttttttfss\n"
              "fffffffffffffffffss\n"
              ".ssssssssssssssssss\n");
}

struct MoveCase {
    int initial;
    const char* keys;
    int expected;
};

TEST_F(WindowsTest, MenuKeyLoopMovesByTheLineRules) {
    // Two lines without items: they are shown but never selected.
    std::vector<std::string> lines = {
        "Title", "[a1] [a2] [a3]", "plain", "[b1] [b2]", "[c1] [c2] [c3] [c4]",
    };
    const MoveCase cases[] = {
        {3, "<Down><Enter>", 5},              // a3 -> b2: the shorter line's last item
        {3, "<Down><Down><Enter>", 8},        // the place (3) is kept through b2: c3
        {3, "<Down><Down><Down><Enter>", 3},  // from the last line back to the first
        {3, "<Up><Enter>", 8},                // from the first line up to the last
        {3, "<Up><Up><Enter>", 5},
        {1, "<Right><Right><Down><Down><Enter>", 8},  // Right sets the place to 3
        {9, "<Down><Enter>", 3},  // c4 -> the first line, which has no fourth item: a3
        {1, "<Left><Enter>", 9},
        {9, "<Right><Enter>", 1},
        {5, "<Home><Enter>", 1},
        {5, "<End><Enter>", 9},
        {6, "<Up><Enter>", 4},
        {0, "<Enter>", 1},
        {42, "<Enter>", 1},   // beyond the items: the first
        {2, "<F1>zq<Enter>", 2},  // keys without a use change nothing
    };
    for (const MoveCase& c : cases) {
        keys.keys.reset(c.keys);
        int got = win.menu(1, 1, lines, c.initial);
        EXPECT_EQ(got, c.expected) << "initial " << c.initial << " keys " << c.keys;
        EXPECT_FALSE(win.menuCancelled);
    }
}

TEST_F(WindowsTest, OneLineMenuIgnoresUpAndDown) {
    std::vector<std::string> lines = {" [^File] [^Edit] [^Run] "};
    script("<Up><Down><Enter>");
    EXPECT_EQ(win.menu(1, 1, lines, 2), 2);
}

TEST_F(WindowsTest, HotKeysCyrillicExactLatinEitherCase) {
    std::vector<std::string> lines = {cp("[Сохранить ^Как    ]"), "[^Run]", cp("[^Да]")};
    const struct { const char* keys; int expected; } cases[] = {
        {"к<Esc>", 0},  // small к does not choose the capital К
        {"К", 1},
        {"r", 2},
        {"R", 2},
        {"д<Esc>", 0},
        {"Д", 3},
    };
    for (const auto& c : cases) {
        keys.keys.reset(c.keys);
        EXPECT_EQ(win.menu(1, 1, lines, 3), c.expected) << c.keys;
        EXPECT_EQ(win.menuCancelled, c.expected == 0) << c.keys;
        EXPECT_EQ(keys.keys.remaining(), 0u) << c.keys;
    }
}

TEST_F(WindowsTest, MenuEscCancelsAndRestores) {
    const std::vector<Cell> before(scr.data(), scr.data() + 80 * 25);
    std::vector<std::string> lines = {"[One]", "[Two]"};
    script("<Down><Esc>");
    EXPECT_EQ(win.menu(0, 0, lines, 1), 0);
    EXPECT_TRUE(win.menuCancelled);
    EXPECT_EQ(std::vector<Cell>(scr.data(), scr.data() + 80 * 25), before);
}

TEST_F(WindowsTest, CtrlSFlipsTheSoundSwitch) {
    std::vector<std::string> lines = {"[One]"};
    script("<C-s><C-s><C-s><Enter>");
    win.menu(1, 1, lines, 1);
    EXPECT_TRUE(win.scheme.sound);
    // On: 100 Hz for 20 ms; off: 20 ms of silence; on again; then the restore's tones.
    EXPECT_EQ(sound.log,
              "tone 100 pause 20 tone 0 pause 20 tone 100 pause 20 tone 0 "
              "tone 120 tone 120 tone 360 tone 240 tone 600 pause 30 tone 0");
}

TEST_F(WindowsTest, MenuWithActionsRedrawsOrClosesFirst) {
    std::vector<std::string> lines = {"Case [   ]", "[Ok] [Cancel]"};
    std::string shownAfterToggle;
    std::vector<Cell> underMenu;
    const std::vector<Cell> before(scr.data(), scr.data() + 80 * 25);
    std::vector<MenuAction> actions = {
        {[&](int& item) {
             lines[0][7] = lines[0][7] == 'X' ? ' ' : 'X';
             item = 0;  // taken back as item 1
         }, false},
        {[&](int&) { underMenu.assign(scr.data(), scr.data() + 80 * 25); }, true},
        {[](int&) {}, false},
    };
    script("<Enter><Down><Enter>");
    keys.onWait = [&] { shownAfterToggle = text(2, 2, 10, 2); };
    EXPECT_EQ(win.menuWithActions(1, 1, lines, 1, actions), 2);
    EXPECT_EQ(lines[0], "Case [ X ]");
    EXPECT_EQ(shownAfterToggle, "Case  X  \n");
    EXPECT_EQ(underMenu, before);  // the menu was gone before the procedure ran
    EXPECT_EQ(std::vector<Cell>(scr.data(), scr.data() + 80 * 25), before);
}

// --- the input line --------------------------------------------------------------------------------

CharSet printable() {
    CharSet s;
    for (int c = 32; c < 256; ++c) s.set(static_cast<size_t>(c));
    return s;
}

TEST_F(WindowsTest, InputBoxEditing) {
    const struct { const char* defaultText; size_t max; const char* keys; const char* expected; int beeps; } cases[] = {
        {"ABCDE", 5, "x<Enter>", "x", 0},          // the first character replaces a full default
        {"ABCDE", 5, "<Esc>", "ABCDE", 0},
        {"ABCDE", 5, "xy<Esc>", "ABCDE", 0},       // Esc gives the default back
        {"", 3, "abcd<Enter>", "abc", 1},          // the maximum holds after the first edit
        {"hello", 10, "<End><BS>p<Enter>", "hellp", 0},
        {"hello", 10, "<Home><Del><Enter>", "ello", 0},
        {"hello", 10, "<Right>X<Enter>", "hXello", 0},
        // The default opens selected: Backspace and Del take it all away, a cursor key keeps it
        // to be edited, Enter keeps it whole.
        {"ab", 10, "<BS>z<Enter>", "z", 0},
        {"hello", 10, "<Del>x<Enter>", "x", 0},
        {"hello", 10, "<Enter>", "hello", 0},
        {"hello", 10, "<End>!<Enter>", "hello!", 0},
        {"ab", 10, "<Right><BS><Enter>", "b", 0},   // once touched, Backspace deletes one
        {"ab", 10, "<Left><Left>z<Enter>", "zab", 0},
        {"ab", 10, "\t<Enter>", "ab", 1},          // not in the allowed set
        {"ab", 2, "<End>c<Enter>", "ab", 1},       // full and touched: refused
    };
    for (const auto& c : cases) {
        keys.keys.reset(c.keys);
        sound.clear();
        std::string got = win.inputBox(1, 1, "Name:     ", c.defaultText, c.max, printable());
        EXPECT_EQ(got, c.expected) << c.defaultText << " " << c.keys;
        EXPECT_EQ(win.menuCancelled, std::string(c.keys).find("<Esc>") != std::string::npos) << c.keys;
        size_t beeps = 0;
        for (size_t p = 0; (p = sound.log.find("tone 100", p)) != std::string::npos; ++p) ++beeps;
        EXPECT_EQ(beeps, static_cast<size_t>(c.beeps)) << c.defaultText << " " << c.keys;
    }
}

TEST_F(WindowsTest, InputBoxFieldScrollsAndChangesColourAfterTheFirstEdit) {
    // Prompt of 6: the field is 6 wide and shows 5 characters.
    std::vector<std::string> rows;
    std::vector<int> cursor;
    keys.onWait = [&] {
        rows.push_back(text(11, 10, 18, 12) + attrs(12, 11, 17, 11));
        cursor.push_back(scr.cursorCol());
    };
    script("abcdefgh<Home><End><Enter>");
    const std::vector<Cell> before(scr.data(), scr.data() + 80 * 25);
    EXPECT_EQ(win.inputBox(11, 10, "Prompt", "def", 20, printable()), "abcdefgh");
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0],
              "╒Prompt╕\n"
              "│def   │\n"
              "╘══════╛\n"
              "SSSiii\n");  // the default shows selected
    EXPECT_EQ(cursor[0], 12);
    EXPECT_EQ(rows[1].substr(rows[1].find("│"), 12), "│a     │");
    EXPECT_EQ(rows[1].substr(rows[1].size() - 7), "tttttt\n");
    // After eight characters the field shows from the fifth, the cursor after the last.
    EXPECT_EQ(rows[8].substr(rows[8].find("│"), 12), "│efgh  │");
    EXPECT_EQ(cursor[8], 16);
    EXPECT_EQ(rows[9].substr(rows[9].find("│"), 12), "│abcde │");  // Home
    EXPECT_EQ(cursor[9], 12);
    // End: first shown 8 - 6 + 3, the cursor in the field's next-to-last column.
    EXPECT_EQ(rows[10].substr(rows[10].find("│"), 12), "│efgh  │");
    EXPECT_EQ(cursor[10], 16);
    EXPECT_EQ(scr.cursorShape(), CursorShape::Normal);
    EXPECT_EQ(std::vector<Cell>(scr.data(), scr.data() + 80 * 25), before);
}

TEST(KeyScript, TextNamesAndErrors) {
    std::vector<platform::KeyCode> keys;
    std::string error;
    ASSERT_TRUE(platform::parseKeyScript("aЯ <F10><C-PgUp><A-x><lt>\n<Enter>", keys, error));
    EXPECT_EQ(keys, (std::vector<platform::KeyCode>{0x1E61, 0x2C9F, 0x3920, 0x4400, 0x8400,
                                                     0x2D00, 0x333C, 0x1C0D}));
    EXPECT_FALSE(platform::parseKeyScript("<F99>", keys, error));
    EXPECT_EQ(error, "unknown key <F99>");
    EXPECT_FALSE(platform::parseKeyScript("<F1", keys, error));
}

}  // namespace
}  // namespace korventa::screen
