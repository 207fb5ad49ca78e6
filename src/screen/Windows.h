// The window layer of the environment: framed boxes with a shadow drawn over the text screen and
// taken away again, message boxes, one-line text input, and the one general menu call that
// serves the menu bar, the pull-down menus, the file list and every dialog. The layer holds no
// strings of its own: every text comes from the caller, in CP866.
//
// Menu lines mark items with [ and ], and a hot key with ^ before its letter inside an item;
// check boxes are items whose text is " X " or three blanks, which the caller rewrites.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Keyboard.h"
#include "screen/Screen.h"

namespace korventa::screen {

// A saved screen rectangle with the console state at the time of saving, field by field in the
// order the layer has always kept them.
struct WindowSave {
    uint8_t left, top, right, bottom;           // absolute and inclusive, clipped to the screen
    uint8_t cursorRow, cursorCol;               // absolute
    uint8_t winLeft, winTop, winRight, winBottom;  // the console window
    uint8_t textAttr;
    uint8_t cursorStart, cursorEnd;             // cursor shape as scan lines
    std::vector<Cell> cells;                    // (bottom-top+1) rows of (right-left+1) cells
};

struct ColourPair {
    uint8_t background, foreground;
    constexpr uint8_t attr() const { return static_cast<uint8_t>(background * 16 + foreground); }
};

struct ColourScheme {
    ColourPair frame;           // frame characters and the prompt of inputBox
    ColourPair text;            // box interiors, plain text in menus and boxes
    ColourPair selected;        // the selected item; the inputBox's old text while untouched
    ColourPair item;            // other items; the inputBox field while untouched
    ColourPair hotKey;          // hot-key letter of an unselected item
    ColourPair selectedHotKey;  // hot-key letter of the selected item
    bool sound;                 // the sound switch

    static constexpr ColourScheme colour() {
        return {{1, 10}, {1, 14}, {4, 14}, {3, 14}, {3, 15}, {4, 15}, true};
    }
    static constexpr ColourScheme monochrome() {
        return {{7, 0}, {7, 0}, {0, 9}, {0, 7}, {0, 9}, {0, 7}, true};
    }
};

// Six frame characters: top left, horizontal, top right, vertical, bottom left, bottom right.
using FrameStyle = std::array<uint8_t, 6>;
constexpr FrameStyle kPlainFrame = {' ', ' ', ' ', ' ', ' ', ' '};   // a coloured border
constexpr FrameStyle kDoubleFrame = {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE};  // ╒ ═ ╕ │ ╘ ╛
constexpr FrameStyle kSingleFrame = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};  // ┌ ─ ┐ │ └ ┘

// One item of a menu: where its first visible character stands (relative to the interior, from
// 1), where its text starts in its line string (the index after '['), and its hot key (0: none).
struct MenuItem {
    uint8_t col, row;
    uint8_t textIndex;
    uint8_t hotKey;
};

// What an item of menuWithActions does: `run` gets the item number and may change it (and the
// menu's lines); with `closesFirst` the menu is taken away before and the call ends after.
struct MenuAction {
    std::function<void(int& item)> run;
    bool closesFirst = false;
};

using CharSet = std::bitset<256>;

class Windows {
public:
    static constexpr int kMaxItems = 100;  // the item table's size

    // The scheme follows the video mode: monochrome for mode 7, else colour.
    Windows(Screen& screen, platform::Keyboard& keyboard, bool monochrome = false)
        : scheme(monochrome ? ColourScheme::monochrome() : ColourScheme::colour()),
          scr_(screen), kbd_(keyboard) {}

    ColourScheme scheme;
    FrameStyle frameStyle = kPlainFrame;
    bool menuCancelled = false;  // the last menu or inputBox ended with Esc

    // Copies the rectangle (clipped to the screen) and the cursor, window and attribute state.
    std::unique_ptr<WindowSave> saveArea(int x1, int y1, int x2, int y2);
    // Puts it all back and releases the record; with sound on, a tone per row.
    void restoreArea(std::unique_ptr<WindowSave> save);

    // Blank interior, frame, shadow (clipped to the screen); the interior becomes the window.
    void drawFrame(int x1, int y1, int x2, int y2);

    // x or y 0 centres the box. messageBox waits for a key; openTextBox leaves its box on the
    // screen for the caller to restore; menu returns the chosen item, 0 on Esc.
    void messageBox(int x, int y, const std::string& text);
    std::unique_ptr<WindowSave> openTextBox(int x, int y, std::span<const std::string> lines);
    int menu(int x, int y, std::span<const std::string> lines, int initial);
    int menuWithActions(int x, int y, std::span<const std::string> lines, int initial,
                        std::span<const MenuAction> actions);
    // The input line opens with its default selected: a character typed replaces it, Del and
    // Backspace take it away, Enter keeps it, and a cursor key keeps it to be edited.
    std::string inputBox(int x, int y, const std::string& prompt, const std::string& defaultText,
                         size_t maxLength, const CharSet& allowed);

    // Ctrl-S in a menu or an input box: on sounds 100 Hz for 20 ms, off is 20 ms of silence.
    void flipSound();

private:
    struct MenuState;
    int runMenu(int x, int y, std::span<const std::string> lines, int initial,
                std::span<const MenuAction> actions);
    void drawLines(MenuState& m);
    void drawItem(const MenuState& m, int item, bool selected);
    void beep();

    Screen& scr_;
    platform::Keyboard& kbd_;
};

// The visible length of a menu line: without its brackets and the carets inside them.
int visibleLength(const std::string& line);

// The choice among `count` entries of a list window moved by a cursor key: Up and Down by one,
// PgUp and PgDn by `page`, Home and End to the ends. False for any other key.
bool moveInList(platform::KeyCode key, size_t count, size_t page, size_t& chosen);

// Scoped save of a screen area: restored when the scope ends unless taken back with release().
class SavedArea {
public:
    SavedArea(Windows& w, std::unique_ptr<WindowSave> save) : w_(w), save_(std::move(save)) {}
    SavedArea(const SavedArea&) = delete;
    SavedArea& operator=(const SavedArea&) = delete;
    ~SavedArea() { restore(); }
    void restore() {
        if (save_) w_.restoreArea(std::move(save_));
    }
    std::unique_ptr<WindowSave> release() { return std::move(save_); }

private:
    Windows& w_;
    std::unique_ptr<WindowSave> save_;
};

}  // namespace korventa::screen
