/*
 * Draws framed boxes, menus and an input line straight onto the screen model and runs their key
 * loops. A box first saves the cells it will cover together with the window, cursor and attribute,
 * then draws its frame, which also makes the inside the current window; restoreArea undoes all of
 * it. Menu lines carry their own markup, where [ and ] enclose an item and ^ precedes its hot key,
 * and measuring, parsing and drawing must skip the same marks or columns drift apart.
 * menuCancelled tells the caller whether Esc ended a menu or an input line.
 */
#include "screen/Windows.h"

#include "platform/Keys.h"

#include <algorithm>

namespace korventa::screen {

namespace {

// Scan codes the menu and the input line act on, whatever character the key carries.
constexpr uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanLeft = 0x4B, kScanRight = 0x4D,
                  kScanEnd = 0x4F, kScanDown = 0x50, kScanDel = 0x53;
// These are compared with the character half of a key code, after the scan codes have been tried.
constexpr uint8_t kCtrlS = 19, kBackspace = 8, kEnter = 13, kEsc = 27;

bool latinLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
uint8_t latinLower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

// Hot keys match exactly; Latin letters also in the other case. Cyrillic letters do not, so
// the capital К of "[Сохранить ^Как    ]" is not chosen by к.
bool hotKeyMatches(uint8_t hot, uint8_t ch) {
    if (hot == ch) return true;
    return latinLetter(hot) && latinLetter(ch) && latinLower(hot) == latinLower(ch);
}

}  // namespace

// The ends stop the movement rather than wrapping round as in a menu. True means the key was a
// list key, even if chosen stayed where it was; an empty list takes no key. chosen must be below
// count on entry.
bool moveInList(platform::KeyCode key, size_t count, size_t page, size_t& chosen) {
    if (count == 0) return false;
    const size_t last = count - 1;
    switch (key) {
    case platform::key::Up: if (chosen > 0) --chosen; return true;
    case platform::key::Down: if (chosen < last) ++chosen; return true;
    // The comparison comes before the subtraction because size_t would wrap: chosen 3 with page 10
    // must give 0.
    case platform::key::PgUp: chosen = chosen > page ? chosen - page : 0; return true;
    case platform::key::PgDn: chosen = std::min(last, chosen + page); return true;
    case platform::key::Home: chosen = 0; return true;
    case platform::key::End: chosen = last; return true;
    default: return false;
    }
}

// Counts the columns a menu line takes on the screen: "[^Yes]" gives 3. A ^ outside an item is
// ordinary text and counts, just as build and drawLines treat it.
int visibleLength(const std::string& line) {
    int n = 0;
    bool inItem = false;
    for (unsigned char c : line) {
        if (c == '[') inItem = true;
        else if (c == ']') inItem = false;
        else if (!(inItem && c == '^')) ++n;
    }
    return n;
}

// --- saved areas ---------------------------------------------------------------------------------

std::unique_ptr<WindowSave> Windows::saveArea(int x1, int y1, int x2, int y2) {
    // The rectangle is cut to the screen first, so a shadow hanging over the edge costs nothing
    // and the bounds fit their bytes.
    auto s = std::make_unique<WindowSave>();
    x1 = std::max(x1, 1);
    y1 = std::max(y1, 1);
    x2 = std::min(x2, kCols);
    y2 = std::min(y2, kRows);
    s->left = static_cast<uint8_t>(x1);
    s->top = static_cast<uint8_t>(y1);
    s->right = static_cast<uint8_t>(x2);
    s->bottom = static_cast<uint8_t>(y2);
    s->cursorRow = static_cast<uint8_t>(scr_.cursorRow());
    s->cursorCol = static_cast<uint8_t>(scr_.cursorCol());
    s->winLeft = static_cast<uint8_t>(scr_.winLeft());
    s->winTop = static_cast<uint8_t>(scr_.winTop());
    s->winRight = static_cast<uint8_t>(scr_.winRight());
    s->winBottom = static_cast<uint8_t>(scr_.winBottom());
    s->textAttr = scr_.textAttr;
    int start, end;
    scr_.cursorScanLines(start, end);
    s->cursorStart = static_cast<uint8_t>(start);
    s->cursorEnd = static_cast<uint8_t>(end);
    // A rectangle wholly off the screen saves no cells, only the cursor, window and attribute.
    // restoreArea makes the same test and reads the cells back in this row by row order.
    if (x1 <= x2 && y1 <= y2) {
        s->cells.reserve(static_cast<size_t>((x2 - x1 + 1) * (y2 - y1 + 1)));
        for (int r = y1; r <= y2; ++r)
            for (int c = x1; c <= x2; ++c) s->cells.push_back(scr_.cell(r, c));
    }
    return s;
}

void Windows::restoreArea(std::unique_ptr<WindowSave> s) {
    // The save is owned here and freed on return, so an area can be put back only once; a null one
    // is ignored.
    if (!s) return;
    const bool sound = scheme.sound;
    if (s->left <= s->right && s->top <= s->bottom) {
        const int width = s->right - s->left + 1;
        size_t i = 0;
        for (int r = s->top; r <= s->bottom; ++r) {
            for (int c = 0; c < width; ++c) scr_.setCell(r, s->left + c, s->cells[i++]);
            if (sound) {
                const unsigned k = static_cast<unsigned>(r - s->top + 1);
                // Odd rows sound at double pitch: rows 1 to 4 give 120, 120, 360 and 240 Hz. There
                // is no pause between rows; just the closing 600 Hz tone is held.
                scr_.sound(k * 60 * (k % 2 == 1 ? 2 : 1));
            }
        }
    }
    if (sound) {
        scr_.sound(600);
        scr_.delay(30);
        scr_.noSound();
    }
    // The window goes first because setWindow moves the cursor to its corner. The shape goes
    // before the cursor state, which reads it back from the screen.
    scr_.setWindow(s->winLeft, s->winTop, s->winRight, s->winBottom);
    scr_.textAttr = s->textAttr;
    scr_.setCursorShape(s->cursorStart, s->cursorEnd);
    scr_.setCursorState({s->cursorCol, s->cursorRow, scr_.cursorShape()});
}

// --- frames and boxes ------------------------------------------------------------------------------

void Windows::drawFrame(int x1, int y1, int x2, int y2) {
    // The frame style holds, by index, the top left corner 0, horizontal edge 1, top right corner
    // 2, vertical edge 3, bottom left corner 4 and bottom right corner 5. The screen's window and
    // attribute are changed here, so callers save the area beforehand.
    const uint8_t frameAttr = scheme.frame.attr(), textAttr = scheme.text.attr();
    const FrameStyle& f = frameStyle;
    for (int r = y1 + 1; r <= y2 - 1; ++r)
        for (int c = x1 + 1; c <= x2 - 1; ++c) scr_.setCell(r, c, makeCell(' ', textAttr));
    scr_.setCell(y1, x1, makeCell(f[0], frameAttr));
    scr_.setCell(y1, x2, makeCell(f[2], frameAttr));
    scr_.setCell(y2, x1, makeCell(f[4], frameAttr));
    scr_.setCell(y2, x2, makeCell(f[5], frameAttr));
    for (int c = x1 + 1; c <= x2 - 1; ++c) {
        scr_.setCell(y1, c, makeCell(f[1], frameAttr));
        scr_.setCell(y2, c, makeCell(f[1], frameAttr));
    }
    for (int r = y1 + 1; r <= y2 - 1; ++r) {
        scr_.setCell(r, x1, makeCell(f[3], frameAttr));
        scr_.setCell(r, x2, makeCell(f[3], frameAttr));
    }
    scr_.textAttr = textAttr;
    // The shadow darkens what lies beneath and keeps its characters; off-screen parts are left
    // out rather than running on into the next row.
    auto shade = [&](int r, int c) {
        // The test is needed for the read: setCell checks its position, cell does not.
        if (r >= 1 && r <= kRows && c >= 1 && c <= kCols)
            scr_.setCell(r, c, makeCell(cellChar(scr_.cell(r, c)), 0x08));
    };
    // The shadow lies one row below and two columns to the right. A frame over columns 10 to 20
    // and rows 5 to 8 shades columns 11 to 22 of row 9 and columns 21 and 22 of rows 6 to 8, so a
    // save must reach that far.
    for (int c = x1 + 1; c <= x2 + 2; ++c) shade(y2 + 1, c);
    for (int r = y1 + 1; r <= y2; ++r) {
        shade(r, x2 + 1);
        shade(r, x2 + 2);
    }
    // From here on, window-relative positions count from the first cell inside the frame.
    scr_.setWindow(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
}

void Windows::messageBox(int x, int y, const std::string& text) {
    const int n = static_cast<int>(text.size());
    // A zero coordinate asks for centring: 20 characters give x = 40 - 10 = 30 and a frame over
    // columns 30 to 51.
    if (x == 0) x = kCols / 2 - n / 2;
    if (y == 0) y = kRows / 2 - 1;
    auto save = saveArea(x, y, x + n + 4, y + 4);
    scr_.hiddenCursor();
    drawFrame(x, y, x + n + 1, y + 2);
    scr_.writeAt(text, y + 1, x + 1, scheme.text.attr());
    // Any key closes the box, and its value is thrown away.
    kbd_.readKeyCode();
    while (kbd_.keyPressed()) kbd_.readKeyCode();  // a key held down must not answer what follows
    restoreArea(std::move(save));
}

std::unique_ptr<WindowSave> Windows::openTextBox(int x, int y, std::span<const std::string> lines) {
    // The box stays open after the return; the caller keeps the save and hands it to restoreArea
    // to close it. Widths are plain byte counts, since these lines have no item markup.
    const int count = static_cast<int>(lines.size());
    int w = 0;
    for (const std::string& l : lines) w = std::max(w, static_cast<int>(l.size()));
    if (x == 0) x = kCols / 2 - w / 2 - 1;
    if (y == 0) y = kRows / 2 - count / 2;
    auto save = saveArea(x, y, x + w + 3, y + count + 2);
    scr_.hiddenCursor();
    drawFrame(x, y, x + w + 1, y + count + 1);
    for (int i = 1; i <= count; ++i) scr_.writeAt(lines[i - 1], y + i, x + 1, scheme.text.attr());
    // The window is w by count, so this is its last cell. With no lines the position is below 1
    // and gotoXY ignores it.
    scr_.gotoXY(w, count);
    return save;
}

// --- sound -----------------------------------------------------------------------------------------

void Windows::beep() {
    // scheme.sound is not consulted here; callers that depend on it must test it themselves.
    scr_.sound(100);
    scr_.delay(20);
    scr_.noSound();
}

void Windows::flipSound() {
    // Switching on is heard as a beep, switching off is a silent pause of the same 20 ms.
    scheme.sound = !scheme.sound;
    if (scheme.sound) {
        beep();
    } else {
        scr_.delay(20);
    }
}

// --- menus -----------------------------------------------------------------------------------------

struct Windows::MenuState {
    int x, y, w;
    // Only a view of the caller's strings, which must outlive the menu. Actions may change the
    // text between key presses, so whatever is derived from it is made anew by build.
    std::span<const std::string> lines;
    std::vector<MenuItem> items;
    std::vector<int> itemLine;   // index of each item's line, parallel to items
    std::vector<int> itemPlace;  // its place within its line, from 1
    // Lines that hold items, in order, with their first item (from 1) and item count.
    struct Row { int line, first, count; };
    std::vector<Row> rows;

    // Parses the markup into items. For "Go [^Yes] [^No]" the first item gets column 4, text index
    // 4 and hot key Y, the second column 8, text index 11 and hot key N; both share one row entry
    // with first 1 and count 2.
    void build() {
        items.clear();
        itemLine.clear();
        itemPlace.clear();
        rows.clear();
        for (size_t li = 0; li < lines.size(); ++li) {
            const std::string& line = lines[li];
            int col = 1, place = 0;
            bool inItem = false, recorded = false, hotPending = false;
            for (size_t i = 0; i < line.size(); ++i) {
                const uint8_t c = static_cast<uint8_t>(line[i]);
                if (c == '[') {
                    if (!inItem) {
                        // Items beyond kMaxItems are still drawn by drawLines but cannot be
                        // selected. The flag also keeps their hot keys from being given to the
                        // last item that was recorded.
                        recorded = items.size() < static_cast<size_t>(kMaxItems);
                        if (recorded) {
                            items.push_back({static_cast<uint8_t>(col), static_cast<uint8_t>(li + 1),
                                             static_cast<uint8_t>(std::min<size_t>(i + 1, 255)), 0});
                            itemLine.push_back(static_cast<int>(li));
                            itemPlace.push_back(++place);
                            if (rows.empty() || rows.back().line != static_cast<int>(li))
                                rows.push_back({static_cast<int>(li), static_cast<int>(items.size()), 0});
                            ++rows.back().count;
                        }
                    }
                    inItem = true;
                    continue;
                }
                if (c == ']') {
                    inItem = hotPending = false;
                    continue;
                }
                if (inItem && c == '^') {
                    hotPending = true;
                    continue;
                }
                // Only the first marked character of an item becomes its hot key; later marks
                // change nothing here.
                if (hotPending && recorded && items.back().hotKey == 0) items.back().hotKey = c;
                hotPending = false;
                ++col;
            }
        }
    }
    // Gives an index into rows, which leaves out lines without items, so it may differ from the
    // line number. item counts from 1 and must exist.
    int rowOf(int item) const {
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].line == itemLine[item - 1]) return static_cast<int>(r);
        return 0;
    }
};

void Windows::drawLines(MenuState& m) {
    const uint8_t textAttr = scheme.text.attr(), itemAttr = scheme.item.attr(),
                  hotAttr = scheme.hotKey.attr();
    for (size_t li = 0; li < m.lines.size(); ++li) {
        const std::string& line = m.lines[li];
        const int row = m.y + 1 + static_cast<int>(li);
        int col = m.x + 1;
        bool inItem = false, hot = false;
        for (unsigned char c : line) {
            if (c == '[') { inItem = true; continue; }
            if (c == ']') { inItem = false; hot = false; continue; }
            if (inItem && c == '^') { hot = true; continue; }
            // col advances only for characters that are shown, matching build, so drawItem later
            // lands on the same cells. The hot colour lasts for one character.
            scr_.setCell(row, col++, makeCell(c, !inItem ? textAttr : hot ? hotAttr : itemAttr));
            hot = false;
        }
        // A line that a procedure made shorter leaves nothing of its old text behind.
        for (; col <= m.x + m.w; ++col) scr_.setCell(row, col, makeCell(' ', textAttr));
    }
}

void Windows::drawItem(const MenuState& m, int item, bool selected) {
    const MenuItem& it = m.items[item - 1];
    const std::string& line = m.lines[m.itemLine[item - 1]];
    const uint8_t attr = selected ? scheme.selected.attr() : scheme.item.attr();
    const uint8_t hotAttr = selected ? scheme.selectedHotKey.attr() : scheme.hotKey.attr();
    const int row = m.y + it.row;
    int col = m.x + it.col;
    bool hot = false;
    // textIndex points just past the opening bracket, so only this item's cells are redrawn, up to
    // its closing bracket or the end of the line.
    for (size_t i = it.textIndex; i < line.size() && line[i] != ']'; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '[') continue;
        if (c == '^') { hot = true; continue; }
        scr_.setCell(row, col++, makeCell(c, hot ? hotAttr : attr));
        hot = false;
    }
}

int Windows::menu(int x, int y, std::span<const std::string> lines, int initial) {
    return runMenu(x, y, lines, initial, {});
}

int Windows::menuWithActions(int x, int y, std::span<const std::string> lines, int initial,
                             std::span<const MenuAction> actions) {
    return runMenu(x, y, lines, initial, actions);
}

int Windows::runMenu(int x, int y, std::span<const std::string> lines, int initial,
                     std::span<const MenuAction> actions) {
    // Opens the menu and loops on keys until an item is chosen or Esc is pressed. It returns the
    // item's number from 1, or 0 when there is none; an action that does not close the menu first
    // sends control back to the loop.
    const int count = static_cast<int>(lines.size());
    int w = 0;
    for (const std::string& l : lines) w = std::max(w, visibleLength(l));
    if (x == 0) x = kCols / 2 - w / 2 - 1;
    if (y == 0) y = kRows / 2 - count / 2;
    MenuState m{x, y, w, lines, {}, {}, {}, {}};
    auto save = saveArea(x, y, x + w + 3, y + count + 2);
    scr_.hiddenCursor();
    drawFrame(x, y, x + w + 1, y + count + 1);
    m.build();
    drawLines(m);

    int n = static_cast<int>(m.items.size());
    // An initial item out of range falls back to the first.
    int cur = (initial < 1 || initial > n) ? 1 : initial;
    int place = n ? m.itemPlace[cur - 1] : 0;  // remembered by Home, End, Left, Right
    for (;;) {
        if (n) drawItem(m, cur, true);
        const platform::KeyCode k = kbd_.readKeyCode();
        const uint8_t scan = platform::keyScan(k), ch = platform::keyChar(k);
        int next = cur;
        bool moved = true;
        switch (scan) {
        case kScanHome: next = 1; break;
        case kScanEnd: next = n; break;
        case kScanLeft: next = cur == 1 ? n : cur - 1; break;
        case kScanRight: next = cur == n ? 1 : cur + 1; break;
        case kScanUp:
        case kScanDown: {
            // Without items rows is empty too, and the remainder below would divide by zero.
            if (!n) break;
            const int rows = static_cast<int>(m.rows.size());
            const int r = m.rowOf(cur);
            // Wraps round among the lines that have items: with three of them, Up from index 0
            // gives (0 + 3 - 1) % 3 = 2.
            const int target = scan == kScanUp ? (r + rows - 1) % rows : (r + 1) % rows;
            if (target != r) {
                const auto& row = m.rows[target];
                // A shorter line takes its last item: place 3 on a line whose two items start at 4
                // gives 4 + 2 - 1 = 5. place itself stays 3, so a longer line further on gets its
                // third item again.
                next = row.first + std::min(place, row.count) - 1;
            }
            break;
        }
        default: moved = false;
        }
        if (moved) {
            // With no items next can be 0, which must not reach the itemPlace lookup.
            if (!n) continue;
            if (scan != kScanUp && scan != kScanDown) place = m.itemPlace[next - 1];
            if (next != cur) {
                drawItem(m, cur, false);
                cur = next;
            }
            continue;
        }
        int chosen = 0;
        if (ch == kCtrlS) {
            flipSound();
            continue;
        } else if (ch == kEnter) {
            chosen = cur;
        } else if (ch == kEsc) {
            // Enter in a menu without items also returns 0, so this flag is what tells the two
            // apart.
            menuCancelled = true;
            restoreArea(std::move(save));
            return 0;
        } else if (ch != 0) {
            // A hot key both selects and accepts, without Enter. If several items share it, the
            // first one wins.
            for (int i = 1; i <= n && !chosen; ++i)
                if (m.items[i - 1].hotKey && hotKeyMatches(m.items[i - 1].hotKey, ch)) chosen = i;
            if (!chosen) continue;
            if (chosen != cur) {
                drawItem(m, cur, false);
                cur = chosen;
                drawItem(m, cur, true);
            }
        } else {
            continue;
        }
        menuCancelled = false;
        if (n == 0) chosen = 0;  // a menu without items is left with Enter as with Esc, but not cancelled
        // Actions pair with items by position, action 0 with item 1. An item past the end of the
        // list, or with an empty run, simply closes the menu and is returned.
        if (chosen == 0 || static_cast<size_t>(chosen) > actions.size() || !actions[chosen - 1].run) {
            restoreArea(std::move(save));
            return chosen;
        }
        const MenuAction& action = actions[chosen - 1];
        int item = chosen;
        // The area goes back before the action runs, so the action works on the screen that was
        // underneath. The save is used up by then, so the loop cannot go on.
        if (action.closesFirst) {
            restoreArea(std::move(save));
            action.run(item);
            return item;
        }
        action.run(item);
        // The action may have altered the lines, which makes the recorded columns, places and hot
        // keys stale. The selection then follows item, checked against the new count.
        m.build();
        drawLines(m);
        n = static_cast<int>(m.items.size());
        cur = (item < 1 || item > n) ? 1 : item;
        place = n ? m.itemPlace[cur - 1] : 0;
    }
}

// --- the input line ----------------------------------------------------------------------------------

std::string Windows::inputBox(int x, int y, const std::string& prompt, const std::string& defaultText,
                              size_t maxLength, const CharSet& allowed) {
    // The prompt sits on the top border and its length n sets the width of the field below it.
    // Longer text scrolls sideways: first is the leftmost position shown, and pos runs from 1 to
    // one past the end of the text.
    const int n = static_cast<int>(prompt.size());
    if (x == 0) x = kCols / 2 - n / 2 - 1;
    if (y == 0) y = kRows / 2;
    auto save = saveArea(x, y, x + n + 3, y + 3);
    scr_.normalCursor();
    drawFrame(x, y, x + n + 1, y + 2);
    scr_.writeAt(prompt, y, x + 1, scheme.frame.attr());

    std::string text = defaultText;
    int pos = 1, first = 1;  // cursor position in the text and first position shown, from 1
    bool untouched = true;   // the default is still whole: the first character replaces it
    // Del and Backspace take the selected old text away as a whole, as typing replaces it.
    auto clearSelected = [&] {
        text.clear();
        pos = first = 1;
        untouched = false;
    };
    for (;;) {
        const int len = static_cast<int>(text.size());
        const uint8_t attr = untouched ? scheme.item.attr() : scheme.text.attr();
        // The old text, while it is whole, is shown selected: the next character replaces it.
        const uint8_t textAttr = untouched ? scheme.selected.attr() : attr;
        scr_.fillAt(n, ' ', y + 1, x + 1, attr);
        // At most n - 1 characters are shown, which leaves a free cell at the right of the field.
        if (first - 1 < len && n > 1)
            scr_.writeAt(std::string_view(text).substr(static_cast<size_t>(first - 1), static_cast<size_t>(n - 1)),
                         y + 1, x + 1, textAttr);
        scr_.gotoXY(pos - first + 1, 1);
        const platform::KeyCode k = kbd_.readKeyCode();
        const uint8_t scan = platform::keyScan(k), ch = platform::keyChar(k);
        switch (scan) {
        case kScanHome:
            pos = 1;
            first = 1;
            // A cursor key gives up the selection without changing the text, so the default can be
            // edited instead of replaced.
            untouched = false;
            continue;
        case kScanLeft:
            // At the left edge of the view both move together and the cursor stays in its column.
            if (pos == first && first > 1) --first;
            if (pos > 1) --pos;
            untouched = false;
            continue;
        case kScanRight:
            if (pos <= len) ++pos;
            // With n = 10 and first 1, reaching position 10 makes 10 < 11 true; first becomes 2
            // and the cursor stays in column 9.
            if (n < pos - first + 2) ++first;
            untouched = false;
            continue;
        case kScanEnd:
            pos = len + 1;
            // Places the cursor near the right edge: n = 10 and 12 characters give first 5 and pos
            // 13, which is column 9 of the field.
            first = n < len + 1 ? len - n + 3 : 1;
            untouched = false;
            continue;
        case kScanDel:
            if (untouched) {
                clearSelected();
            } else if (pos <= len) {
                text.erase(static_cast<size_t>(pos - 1), 1);
            }
            continue;
        default:
            break;
        }
        // Tested before the allowed set, so this character can never be entered as text. It leaves
        // a selected default selected.
        if (ch == kCtrlS) {
            flipSound();
        } else if (ch == kBackspace && untouched) {
            clearSelected();
        } else if (ch == kBackspace) {
            if (!(pos == 1 && first == 1)) {
                // The view moves left with the cursor, so more of the text before it comes into
                // sight while deleting.
                if (first > 1) --first;
                if (pos > 1) {
                    text.erase(static_cast<size_t>(pos - 2), 1);
                    --pos;
                }
            }
            untouched = false;
        } else if (ch == kEnter || ch == kEsc) {
            menuCancelled = ch == kEsc;
            restoreArea(std::move(save));
            // Esc returns the default whatever was typed; menuCancelled distinguishes this from
            // Enter on an unchanged default.
            return ch == kEsc ? defaultText : text;
        } else if (allowed[ch] && (static_cast<size_t>(len) < maxLength || untouched)) {
            if (untouched) {
                text.clear();
                untouched = false;
            }
            // Characters are inserted at the cursor and push the rest to the right; nothing is
            // overwritten.
            text.insert(static_cast<size_t>(pos - 1), 1, static_cast<char>(ch));
            ++pos;
            if (n < pos - first + 2) ++first;
        } else {
            beep();
        }
    }
}

}  // namespace korventa::screen
