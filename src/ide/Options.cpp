/*
 * Shows the five editor options as a menu and lets the user switch them in place. Each toggle
 * changes the caller's Options at once and rebuilds the menu texts from it, so the dialog keeps a
 * copy from its opening to undo the changes on Cancel.
 */
#include "ide/Options.h"

#include <algorithm>

#include "ide/Editor.h"
#include "platform/Cp866.h"

namespace korventa::ide {

namespace {

std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

// Counted from 1 in the order of the texts and actions; Ok and Cancel are items 6 and 7 though
// they share the sixth string.
enum : int {
    kItemSolutions = 1, kItemScrolling, kItemHighlighting, kItemMemory, kItemWarnings, kItemOk,
    kItemCancel
};

}  // namespace

std::vector<std::string> optionLines(const Options& o) {
    return {
        cp(o.findAllSolutions ? " Поиск [всех решений]   " : " Поиск [одного решения] "),
        cp(o.smoothScrolling ? " Прокрутка [плавная]    " : " Прокрутка [быстрая]    "),
        cp(o.highlighting ? " Подсветка [включена]   " : " Подсветка [выключена]  "),
        cp(o.largeMemory ? " Большая память [ X ]   " : " Большая память [   ]   "),
        cp(o.warnings ? " Предупреждения [ X ]   " : " Предупреждения [   ]   "),
        "  [Ok]     [Cancel]       ",
    };
}

void optionsDialog(screen::Windows& win, Options& o) {
    const Options opened = o;
    // Toggling rewrites the lines' texts in place: the menu goes on reading the same strings.
    std::vector<std::string> lines = optionLines(o);
    auto toggle = [&lines, &o](bool& option) {
        return screen::MenuAction{[&lines, &o, switched = &option](int&) {
            *switched = !*switched;
            const std::vector<std::string> fresh = optionLines(o);
            // Fits because optionLines returns six strings whatever the options are.
            std::copy(fresh.begin(), fresh.end(), lines.begin());
        }};
    };
    const screen::MenuAction actions[] = {toggle(o.findAllSolutions), toggle(o.smoothScrolling),
                                          toggle(o.highlighting), toggle(o.largeMemory),
                                          toggle(o.warnings)};
    if (win.menuWithActions(0, 0, lines, kItemSolutions, actions) == kItemCancel) {
        // Any result but Cancel keeps the toggled values; a newly added option must be restored
        // here too.
        o.findAllSolutions = opened.findAllSolutions;
        o.smoothScrolling = opened.smoothScrolling;
        o.highlighting = opened.highlighting;
        o.largeMemory = opened.largeMemory;
        o.warnings = opened.warnings;
    }
}

}  // namespace korventa::ide
