// The search tree's window: the tree of the last query, or of the query running when a tracer's
// pause asks for it, with its box lines, in a framed box over the screen. Up, Down, PgUp, PgDn,
// Home and End choose a row, Left and Right move the view sideways, Enter folds or unfolds the
// chosen node, Esc (or F7 again) goes back. At a pause the row of the goal the tracer stands at
// is marked and chosen first.
#pragma once
#include <vector>

#include "output/SearchTree.h"
#include "platform/Keyboard.h"
#include "screen/Screen.h"
#include "screen/Windows.h"

namespace korventa::ide {

class SearchTreeWindow final : public output::SearchTreeViewer {
public:
    SearchTreeWindow(screen::Windows& win, screen::Screen& scr, platform::Keyboard& kbd)
        : win_(win), scr_(scr), kbd_(kbd) {}
    void showSearchTree(const output::SearchTree& tree, bool paused) override;

    // The box, inside the screen with its shadow.
    static constexpr int kLeft = 2, kTop = 2, kRight = 78, kBottom = 23;

private:
    screen::Windows& win_;
    screen::Screen& scr_;
    platform::Keyboard& kbd_;
};

}  // namespace korventa::ide
