// Finding a string in the editor text from the cursor onward, replacing it with or without a
// question for each occurrence, and moving the editor to a line by its number. The settings of
// the last search stay for the next, so that Ctrl-F4 and Найти след. go on from the last find.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "screen/Windows.h"

namespace korventa::ide {

class Editor;

enum SearchCommand : int {
    SC_FIND_NEXT = 0,  // at once, with the settings as they are
    SC_FIND = 1,       // the search dialog first
    SC_REPLACE = 2,    // the replace dialog first
};

// The longest search and replacement texts.
constexpr size_t kMaxSearchText = 30;

struct SearchSettings {
    std::string searchText;
    std::string replaceText;
    bool caseSensitive = false;   // off: both sides compared after upperCase
    bool confirmReplace = false;  // "Предупреждение": ask before each replacement
    bool replaceAll = false;      // go on after the first occurrence
};

// The dialogs: true to go on. Esc or Отменить puts back all the settings as they were when
// the dialog opened.
bool searchDialog(screen::Windows& windows, SearchSettings& settings);
bool replaceDialog(screen::Windows& windows, SearchSettings& settings);

// The first occurrence of `text` in `line` starting at character index `from` or later, as a
// character index, or npos; an empty text matches nothing.
size_t findInLine(std::string_view line, size_t from, std::string_view text, bool caseSensitive);

// F4, Ctrl-F4 and the Search menu's first three items: the dialog, then the search.
void searchCommand(Editor& editor, SearchSettings& settings, SearchCommand kind);
// The search itself, from the cursor on with the settings as they are: finding stops at the
// first occurrence; replacing goes on while `replaceAll` is on, asking while `confirmReplace`
// is. Ends with the count of replacements or " Строка не найдена " in a message box.
void searchFromCursor(Editor& editor, SearchSettings& settings, bool replacing);

// Moves the window so that line n (from 0, limited to the last line) is the cursor's line;
// n = -1 first asks for the number, and an answer that is no number up to 32767 does nothing.
void goToLine(Editor& editor, int n);

}  // namespace korventa::ide
