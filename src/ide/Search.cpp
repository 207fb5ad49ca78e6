#include "ide/Search.h"

#include <algorithm>
#include <vector>

#include "ide/Editor.h"
#include "platform/Cp866.h"
#include "platform/Text.h"

namespace korventa::ide {

namespace {

std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

// The largest line number the go-to-line box accepts.
constexpr int kMaxLineNumber = 32767;
constexpr size_t kLineNumberDigits = 5;

const screen::CharSet& anyCharacter() {
    static const screen::CharSet chars = [] {
        screen::CharSet s;
        s.set();
        s.reset(0);
        return s;
    }();
    return chars;
}

const screen::CharSet& digits() {
    static const screen::CharSet chars = [] {
        screen::CharSet s;
        for (int c = '0'; c <= '9'; ++c) s.set(static_cast<size_t>(c));
        return s;
    }();
    return chars;
}

// A text field of a dialog: the value padded to the field's width inside the item brackets.
// Brackets and carets mean items and hot keys to the menu, so the field shows look-alikes of
// them; the value itself keeps them.
std::string field(const std::string& value) {
    std::string shown = value.substr(0, kMaxSearchText);
    for (char& c : shown) {
        if (c == '[') c = '(';
        else if (c == ']') c = ')';
        else if (c == '^') c = '\x18';  // ↑
    }
    shown.resize(kMaxSearchText, ' ');
    return "  [" + shown + "]";
}

std::string checkBox(bool on) { return on ? "[ X ]" : "[   ]"; }

std::string askText(screen::Windows& win, const char* prompt, const std::string& value) {
    return win.inputBox(0, 0, cp(prompt), value, kMaxSearchText, anyCharacter());
}

// Finds one search text in line after line without making a string for each line.
class Finder {
public:
    Finder(std::string_view text, bool caseSensitive)
        : caseSensitive_(caseSensitive),
          needle_(caseSensitive ? std::string(text) : platform::upperCase(text)) {}

    size_t find(std::string_view line, size_t from) {
        if (needle_.empty() || from >= line.size()) return std::string_view::npos;
        if (caseSensitive_) return line.find(needle_, from);
        upper_.resize(line.size());
        for (size_t i = from; i < line.size(); ++i)
            upper_[i] = static_cast<char>(platform::upperCase(static_cast<uint8_t>(line[i])));
        return std::string_view(upper_).substr(0, line.size()).find(needle_, from);
    }
    size_t size() const { return needle_.size(); }

private:
    bool caseSensitive_;
    std::string needle_;
    std::string upper_;
};

// " Заменить это вхождение ? ": 1 yes, 2 no, 3 all the rest without asking, 4 or 0 stop.
int askReplace(Editor& ed) {
    static const std::string line[] = {
        cp(" Заменить это вхождение ? [^Да] [^Нет] [^Все] [^Отменить]")};
    // Centred across the screen, above or below the occurrence so that it stays in sight.
    const int cursorRow = ed.top + ed.cursorRow;
    const int y = cursorRow > ed.top + ed.height / 2 ? ed.top + 1 : ed.top + ed.height - 3;
    return ed.win.menu(0, y, line, 1);
}

}  // namespace

size_t findInLine(std::string_view line, size_t from, std::string_view text, bool caseSensitive) {
    Finder finder(text, caseSensitive);
    return finder.find(line, from);
}

bool searchDialog(screen::Windows& win, SearchSettings& s) {
    const SearchSettings saved = s;
    std::vector<std::string> lines(5);
    auto build = [&] {
        lines[0] = cp("Найти ");
        lines[1] = field(s.searchText);
        lines[2] = "Case sensitive " + checkBox(s.caseSensitive) + "    ";
        lines[3].clear();
        lines[4] = cp("  [ ^Поиск ]   [ ^Отменить ] ");
    };
    build();
    const screen::MenuAction actions[] = {
        {[&](int& item) {
             s.searchText = askText(win, "      Искать:      ", s.searchText);
             build();
             item += 2;  // on to Поиск
         }},
        {[&](int&) {
             s.caseSensitive = !s.caseSensitive;
             build();
         }},
    };
    if (win.menuWithActions(0, 0, lines, 1, actions) == 3) {
        s.replaceAll = false;
        return true;
    }
    s = saved;
    return false;
}

bool replaceDialog(screen::Windows& win, SearchSettings& s) {
    const SearchSettings saved = s;
    std::vector<std::string> lines(7);
    auto build = [&] {
        lines[0] = cp("Найти ");
        lines[1] = field(s.searchText);
        lines[2] = cp("Заменить на");
        lines[3] = field(s.replaceText);
        lines[4] = "Case sensitive " + checkBox(s.caseSensitive);
        lines[5] = cp("Предупреждение ") + checkBox(s.confirmReplace);
        lines[6] = cp(" [ ^Заменить ]  [ Заменить ^Все]  [ ^Отменить ] ");
    };
    build();
    const screen::MenuAction actions[] = {
        {[&](int& item) {
             s.searchText = askText(win, "      Искать:      ", s.searchText);
             build();
             item += 1;  // on to the replacement
         }},
        {[&](int& item) {
             s.replaceText = askText(win, "   Заменить на:    ", s.replaceText);
             build();
             item += 2;  // on to Предупреждение
         }},
        {[&](int&) {
             s.caseSensitive = !s.caseSensitive;
             build();
         }},
        {[&](int&) {
             s.confirmReplace = !s.confirmReplace;
             build();
         }},
    };
    const int item = win.menuWithActions(0, 0, lines, 1, actions);
    if (item == 5 || item == 6) {
        s.replaceAll = item == 6;
        return true;
    }
    s = saved;
    return false;
}

void searchCommand(Editor& ed, SearchSettings& s, SearchCommand kind) {
    if (kind == SC_FIND && !searchDialog(ed.win, s)) return;
    if (kind == SC_REPLACE && !replaceDialog(ed.win, s)) return;
    searchFromCursor(ed, s, kind == SC_REPLACE);
}

void searchFromCursor(Editor& ed, SearchSettings& s, bool replacing) {
    // The question shows each occurrence as the block; the user's own block comes back after.
    const TextBlock savedBlock = ed.block;
    Finder finder(s.searchText, s.caseSensitive);
    const size_t length = finder.size();
    int replaced = 0;
    bool found = false, tooLong = false;
    // The view at the last replacement: after "Заменить Все" the window goes back there
    // instead of staying on the last line that the search ran on to.
    struct View { int32_t topLine; int cursorRow, cursorCol, hScroll; };
    View lastReplaced{};
    bool ranToEnd = false;
    for (;;) {
        const int32_t index = ed.cursorLine();
        std::string& line = ed.buf.lines[static_cast<size_t>(index)];
        const size_t at = finder.find(line, static_cast<size_t>(ed.cursorCol));
        if (at == std::string_view::npos) {
            // The search does not wrap: it ends on the last line, the window scrolled there.
            if (index >= ed.buf.lastLine()) {
                ranToEnd = true;
                break;
            }
            ++ed.topLine;
            ed.cursorCol = 0;
            continue;
        }
        // Just after the occurrence, with the window's columns scrolled by whole widths so
        // that the occurrence is in sight.
        const int p = static_cast<int>(at) + 1;
        ed.cursorCol = static_cast<int>(at + length);
        ed.hScroll = displayColumn((ed.width + 1) * (p / (ed.width + 1)), line) - 1;
        if (!replacing) {
            found = true;
            ed.found = {index, static_cast<int>(at), static_cast<int>(at + length)};
            break;
        }
        bool replace = true;
        if (s.confirmReplace) {
            ed.block = {index, static_cast<int>(at), index, static_cast<int>(at + length), true};
            ed.redrawText();
            ed.showStatus();
            const int answer = askReplace(ed);
            if (answer == 0 || answer == 4) break;
            if (answer == 2) replace = false;
            if (answer == 3) s.confirmReplace = false;  // for good
        }
        if (replace) {
            // A replacement that would make the line longer than editing allows is left out.
            if (line.size() - length + s.replaceText.size() > static_cast<size_t>(ed.buf.maxLineLength)) {
                tooLong = true;
            } else {
                line.replace(at, length, s.replaceText);
                ed.cursorCol = static_cast<int>(at + s.replaceText.size());
                ed.modified = true;
                ++replaced;
                lastReplaced = {ed.topLine, ed.cursorRow, ed.cursorCol, ed.hScroll};
            }
        }
        if (!s.replaceAll) break;
    }
    if (replaced > 0 && ranToEnd) {
        ed.topLine = lastReplaced.topLine;
        ed.cursorRow = lastReplaced.cursorRow;
        ed.cursorCol = lastReplaced.cursorCol;
        ed.hScroll = lastReplaced.hScroll;
    }
    ed.block = savedBlock;
    ed.redrawText();
    ed.showStatus();
    if (tooLong) ed.scr.writeChar(7);
    if (replaced > 0)
        ed.win.messageBox(0, 0, cp(" Произведено ") + std::to_string(replaced) + cp(" замен. "));
    else if (!found)
        ed.win.messageBox(0, 0, cp(" Строка не найдена "));
}

void goToLine(Editor& ed, int n) {
    if (n < 0) {
        const std::string answer =
            ed.win.inputBox(0, 0, cp(" Номер строки "), "0", kLineNumberDigits, digits());
        if (answer.empty() || answer.size() > kLineNumberDigits ||
            !std::all_of(answer.begin(), answer.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return;
        n = std::stoi(answer);
        if (n > kMaxLineNumber) return;
    }
    const int h = std::max(1, ed.height);
    n = std::min<int32_t>(n, ed.buf.lastLine());
    const int32_t oldTop = ed.topLine;
    ed.cursorRow = n % h;
    ed.topLine = h * (n / h);
    if (ed.topLine != oldTop) ed.redrawText();
    ed.drawDecorations();
}

}  // namespace korventa::ide
