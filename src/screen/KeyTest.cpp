/*
 * Lets a user try out a terminal by hand: runKeyTest starts the console, paints a backdrop and
 * runs a menu whose actions open the key log, a message box or an input box, or flip the window
 * sound. The actions work through one Windows object, so they share its colours, keyboard and
 * cancel flag. The menu stays on screen beneath an action and goes on afterwards, so keyLog saves
 * the area it covers and puts it back. The console must be running before the first key is read,
 * and it is stopped once the menu returns.
 */
#include "screen/KeyTest.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/Cp866.h"
#include "platform/Keys.h"
#include "screen/TerminalConsole.h"
#include "screen/Windows.h"

namespace korventa::screen {

namespace {

using platform::KeyCode;
namespace key = platform::key;

// The texts are written here in UTF-8 and shown in CP866, like every text of the system.
std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

// The keys the environment and the interpreter act on, as the terminal tables list them; the
// log ticks each one off when it arrives.
struct Expected {
    const char* name;
    KeyCode code;  // 0: any Cyrillic letter
};
// The order here is the order on screen: keyLog fills its columns downwards from this list.
constexpr Expected kExpected[] = {
    {"F1", key::F1},           {"F2", key::F2},            {"F3", key::F3},
    {"F4", key::F4},           {"F5", key::F5},            {"F9", key::F9},
    {"F10", key::F10},         {"Ctrl-F1", key::CtrlF1},   {"Alt-F1", key::AltF1},
    {"Ctrl-F4", key::CtrlF4},  {"Alt-F5", key::AltF5},     {"Alt-X", key::AltX},
    {"Alt-2", key::Alt2},      {"Alt-4", key::Alt4},       {"Alt-7", key::Alt7},
    {"Ctrl-PgUp", key::CtrlPgUp}, {"Ctrl-PgDn", key::CtrlPgDn}, {"Ctrl-Left", key::CtrlLeft},
    {"Ctrl-Right", key::CtrlRight}, {"Enter", key::Enter}, {"Ctrl-Enter", key::CtrlEnter},
    {"Ctrl-J", key::CtrlJ},    {"Backspace", key::Backspace}, {"Ctrl-BS", key::CtrlBackspace},
    {"Ins", key::Ins},         {"Del", key::Del},          {"Home", key::Home},
    {"End", key::End},         {"PgUp", key::PgUp},        {"PgDn", key::PgDn},
    {"Up", key::Up},           {"Down", key::Down},        {"Left", key::Left},
    {"Right", key::Right},     {"Esc", key::Esc},          {"Tab", key::Tab},
    {"Ctrl-S", key::CtrlS},    {"Ctrl-Q", key::CtrlQ},     {"Ctrl-C", key::CtrlC},
    {"Ctrl-T", key::CtrlT},    {"Ctrl-Y", 0x1519},         {"Ctrl-K", 0x250B},
    {"Ctrl-E", 0x1205},        {"я (рус.)", 0},
};
constexpr int kExpectedCount = static_cast<int>(std::size(kExpected));

constexpr uint8_t kDesktop = 0x71, kTitle = 0x30, kLogText = 0x1F, kSeen = 0x1A, kUnseen = 0x17;

// In CP866 the letters lie in two runs: 0x80-0xAF holds the capitals and а to п, 0xE0-0xF1 holds р
// to я and then Ё and ё. The codes between are box-drawing characters and must not count.
bool isCyrillic(KeyCode k) {
    const uint8_t c = platform::keyChar(k);
    return (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

// A byte takes three characters, so with max 13 four bytes fill 12 and a fifth gives way to the
// two dots, which are not counted against max.
std::string hexBytes(const std::string& bytes, size_t max) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (out.size() + 3 > max) {
            out += "..";
            break;
        }
        // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and
        // buf holds just two digits, a space and the terminator.
        std::snprintf(buf, sizeof buf, "%02x ", static_cast<unsigned char>(bytes[i]));
        out += buf;
    }
    return out;
}

void drawDesktop(Screen& s, const char* term) {
    s.fillAt(80 * 25, 0xB1, 1, 1, kDesktop);
    s.fillAt(80, ' ', 1, 1, kTitle);
    std::string title = cp(" KORVENTA: проверка клавиатуры и экрана   TERM=") + (term ? term : "?");
    // writeAt runs on into the next row, so a long TERM value is cut to the 80 columns of the
    // title.
    s.writeAt(title.substr(0, 80), 1, 1, kTitle);
    s.fillAt(80, ' ', 25, 1, kTitle);
    s.writeAt(cp(" Замены: Alt-1=Alt-F1 Alt-5=Alt-F5 Alt-0=F10 Ctrl-J=Ctrl-Enter Ctrl-H=Ctrl-BS"),
              25, 1, kTitle);
}

// The key log: a box with the list of keys to try on the left and the last keys on the right.
void keyLog(Windows& win, TerminalConsole& con) {
    Screen& s = con.screen;
    // Two columns and one row larger than the frame, because drawFrame casts its shadow there.
    auto save = win.saveArea(2, 2, 79, 24);
    win.drawFrame(2, 2, 77, 23);
    s.hiddenCursor();
    s.writeAt(cp(" Нажимайте клавиши; Esc два раза подряд - назад "), 2, 4, win.scheme.frame.attr());
    std::vector<bool> seen(kExpectedCount, false);
    std::deque<std::string> log;
    constexpr int kLogRows = 19, kLogCol = 43, kColumns = 3, kPerColumn = 15;
    bool lastWasEsc = false;
    for (;;) {
        for (int i = 0; i < kExpectedCount; ++i) {
            // Entry 31, for example, gets row 4 + 1 = 5 and column 4 + 2 * 13 = 30.
            const int row = 4 + i % kPerColumn, col = 4 + (i / kPerColumn) * 13;
            std::string entry = std::string(seen[i] ? "\xFB " : "  ") + cp(kExpected[i].name);
            entry.resize(12, ' ');
            s.writeAt(entry, row, col, seen[i] ? kSeen : kUnseen);
        }
        // A 46th entry would open a fourth column at 4 + 3 * 13 = 43, on top of the log.
        static_assert(kExpectedCount <= kColumns * kPerColumn);
        s.writeAt(cp("код   имя            байты"), 3, kLogCol, kLogText);
        for (int i = 0; i < kLogRows; ++i) {
            std::string line = i < static_cast<int>(log.size()) ? log[static_cast<size_t>(i)] : "";
            // Padding to 34 columns wipes the longer text of an earlier pass and ends at column
            // 76, just inside the frame.
            line.resize(34, ' ');
            s.writeAt(line, 4 + i, kLogCol, i == 0 ? kSeen : kLogText);
        }
        const KeyCode k = con.keyboard.readKeyCode();
        // The search goes on after a match, so entries that share a code are ticked together.
        for (int i = 0; i < kExpectedCount; ++i)
            if (kExpected[i].code == k || (kExpected[i].code == 0 && isCyrillic(k))) seen[i] = true;
        char code[8];
        std::snprintf(code, sizeof code, "%04X  ", k);
        std::string name = cp(platform::keyName(k).c_str());
        name.resize(15, ' ');
        log.push_front(code + name + hexBytes(con.terminal.lastKeyBytes(), 13));
        if (log.size() > static_cast<size_t>(kLogRows)) log.pop_back();
        // Tested before lastWasEsc is updated, or the first Esc would already leave. Another key
        // in between starts the count again.
        if (k == key::Esc && lastWasEsc) break;
        lastWasEsc = k == key::Esc;
    }
    win.restoreArea(std::move(save));
}

}  // namespace

int runKeyTest() {
    TerminalConsole con;
    if (!con.start()) {
        std::fprintf(stderr, "korventa --keytest: %s\n", con.terminal.error().c_str());
        return 1;
    }
    Windows win(con.screen, con.keyboard);
    win.frameStyle = kDoubleFrame;
    win.scheme.sound = false;
    drawDesktop(con.screen, std::getenv("TERM"));

    std::vector<std::string> lines = {
        cp("[ ^Клавиши: журнал нажатий ]"),
        cp("[ ^Сообщение               ]"),
        cp("[ ^Ввод строки             ]"),
        cp(" Звук окон (Ctrl-S)  [   ] "),
        cp("[ В^ыход                   ]"),
    };
    // The first bracket opens the item and three blanks follow it, so two further on is the middle
    // blank.
    const size_t soundBox = lines[3].find('[') + 2;
    // The menu reads these same strings and redraws them after an action, so changing one
    // character is enough to show the new state.
    auto showSoundBox = [&] { lines[3][soundBox] = win.scheme.sound ? 'X' : ' '; };
    CharSet printable;
    // Control codes stay out of the set; inputBox deals with Enter, Esc and Backspace before it
    // consults the set.
    for (int c = 32; c < 256; ++c) printable.set(static_cast<size_t>(c));
    // Actions belong to the menu items by position. With the flag true the menu closes before the
    // action runs and then returns, which is how the last item leaves.
    std::vector<MenuAction> actions = {
        {[&](int&) { keyLog(win, con); }, false},
        {[&](int&) { win.messageBox(0, 0, cp("Окно сообщения: нажмите любую клавишу")); }, false},
        {[&](int&) {
             std::string text = win.inputBox(0, 0, cp(" Введите строку, Enter или Esc "),
                                             cp("по умолчанию"), 60, printable);
             win.messageBox(0, 0, win.menuCancelled ? cp("Esc: остался текст по умолчанию")
                                                    : cp("Введено: ") + text);
         }, false},
        {[&](int&) { win.flipSound(); showSoundBox(); }, false},
        {[](int&) {}, true},
    };
    showSoundBox();
    win.menuWithActions(0, 0, lines, 1, actions);
    con.stop();
    return 0;
}

}  // namespace korventa::screen
