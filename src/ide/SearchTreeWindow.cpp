/*
 * Shows a search tree as a framed, scrollable list and runs its own key loop until Esc or F7. The
 * tree gives a flat list of rows for the current fold flags; each pass of the loop draws the
 * visible part of that list, waits for one key and changes the selection, the sideways shift or
 * the folds. The next pass then draws the result, so the key branches do no drawing themselves.
 */
#include "ide/SearchTreeWindow.h"

#include <algorithm>
#include <string>

#include "platform/Cp866.h"

namespace korventa::ide {

namespace {

std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

constexpr uint8_t kScanLeft = 0x4B, kScanRight = 0x4D, kScanF7 = 0x41;
constexpr uint8_t kEnter = 13, kEsc = 27;
constexpr int kSideStep = 8;  // columns Left and Right move the view by

}  // namespace

void SearchTreeWindow::showSearchTree(const output::SearchTree& tree, bool paused) {
    using output::TreeRow;
    const int width = kRight - kLeft - 1;
    const int listRows = kBottom - kTop - 1;
    screen::SavedArea saved(win_, win_.saveArea(kLeft, kTop, kRight + 2, kBottom + 1));
    scr_.hiddenCursor();
    win_.drawFrame(kLeft, kTop, kRight, kBottom);
    const uint8_t frameAttr = win_.scheme.frame.attr(), textAttr = win_.scheme.text.attr(),
                  selectedAttr = win_.scheme.selected.attr(), markAttr = win_.scheme.item.attr();
    const std::string title = cp(paused ? " Дерево поиска: запрос идёт " : " Дерево поиска ");
    scr_.writeAt(title, kTop, kLeft + (width + 2 - static_cast<int>(title.size())) / 2, frameAttr);
    const std::string keys = cp(" Enter - свернуть, развернуть   Esc - назад ");
    scr_.writeAt(keys, kBottom, kLeft + (width + 2 - static_cast<int>(keys.size())) / 2, frameAttr);

    // An empty text in the first node means there has been no query yet. The node list must not be
    // empty here, since front() needs an element.
    const bool none = tree.nodes().front().text.empty();
    // Indexed by node number, not by row, so the flags stay valid when folding changes the rows.
    std::vector<bool> folded(tree.nodes().size(), false);
    std::vector<TreeRow> rows;
    if (none) rows.push_back({output::kNoNode, cp("Запросов ещё не было: дерево появится после первого."), false, false});
    else rows = tree.rows(folded);
    const uint32_t marked = paused ? tree.latest() : output::kNoNode;
    size_t selected = 0, top = 0;
    int shift = 0;
    for (size_t i = 0; i < rows.size() && marked != output::kNoNode; ++i)
        if (rows[i].node == marked) selected = i;
    // The view keeps the chosen row a few rows from its top where it can.
    if (selected >= static_cast<size_t>(listRows)) top = selected - static_cast<size_t>(listRows) / 2;

    for (;;) {
        const size_t page = static_cast<size_t>(listRows);
        if (selected < top) top = selected;
        // With a page of 20, top 0 and selected 25, top becomes 6 and the chosen row is the last
        // one shown.
        if (selected >= top + page) top = selected - page + 1;
        for (int r = 0; r < listRows; ++r) {
            const size_t i = top + static_cast<size_t>(r);
            const bool chosen = i == selected && !none;
            // The placeholder row also carries kNoNode, so without the last test it would count as
            // marked whenever nothing is.
            const bool mark = i < rows.size() && rows[i].node == marked && marked != output::kNoNode;
            const uint8_t attr = chosen ? selectedAttr : mark ? markAttr : textAttr;
            // Blanking comes before the skip below, so rows past the end of a shortened list lose
            // their old text.
            scr_.fillAt(width, ' ', kTop + 1 + r, kLeft + 1, attr);
            if (i >= rows.size()) continue;
            const std::string& text = rows[i].text;
            // substr throws when its start is past the end, which a short row reaches once the
            // view is shifted.
            if (static_cast<size_t>(shift) < text.size())
                scr_.writeAt(std::string_view(text).substr(static_cast<size_t>(shift), static_cast<size_t>(width)),
                             kTop + 1 + r, kLeft + 1, attr);
        }
        // Marks on the frame where the tree goes on above or below.
        scr_.setCell(kTop + 1, kRight, screen::makeCell(top > 0 ? 0x18 : win_.frameStyle[3], frameAttr));
        scr_.setCell(kBottom - 1, kRight,
                     screen::makeCell(top + page < rows.size() ? 0x19 : win_.frameStyle[3], frameAttr));

        const platform::KeyCode k = kbd_.readKeyCode();
        const uint8_t scan = platform::keyScan(k), ch = platform::keyChar(k);
        if (screen::moveInList(k, rows.size(), page, selected)) {
        } else if (ch == 0) {
            switch (scan) {
            case kScanLeft: shift = std::max(0, shift - kSideStep); break;
            case kScanRight: shift += kSideStep; break;
            case kScanF7: return;
            default: break;
            }
            if (scan == kScanRight) {
                size_t longest = 0;
                for (const TreeRow& row : rows) longest = std::max(longest, row.text.size());
                // A step that goes too far is undone: with width 78 and longest 100, shift 56
                // stays, but 64 + 39 exceeds 100 and falls back to 56.
                if (static_cast<size_t>(shift) + static_cast<size_t>(width) / 2 > longest) shift -= kSideStep;
                shift = std::max(shift, 0);
            }
        } else if (ch == kEnter) {
            const TreeRow& row = rows[selected];
            if (none || !row.hasChildren) continue;
            // Copied because `row` refers into `rows`, which is replaced two lines below.
            const uint32_t node = row.node;
            folded[node] = !folded[node];
            rows = tree.rows(folded);
            // The selection is a row index, so it is looked up again by node in the new list.
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].node == node) selected = i;
        } else if (ch == kEsc) {
            return;
        }
    }
}

}  // namespace korventa::ide
