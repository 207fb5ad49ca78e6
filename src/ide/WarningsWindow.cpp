/*
 * Shows a list of warnings in a framed box and stays in one key loop until a choice is made. The
 * texts are first cut into screen rows; each row remembers its entry, and firstRow remembers where
 * each entry begins, so the choice moves by entry while the view scrolls by row. Every turn of the
 * loop scrolls the chosen entry into view, redraws the list, then waits for a key. Keys that are
 * not recognised just redraw.
 */
#include "ide/WarningsWindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Cp866.h"

namespace korventa::ide {

namespace {

// CP866 takes one byte a character, so size() of the result is its width in columns; the centring
// below counts on that.
std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

constexpr uint8_t kScanF9 = 0x43;
constexpr uint8_t kEnter = 13, kEsc = 27;

// The box: over the editor's text, its shadow inside the screen, as high as the list needs up
// to the screen's lower part.
constexpr int kLeft = 3, kRight = 78, kTop = 3, kMaxListRows = 15;
constexpr int kNumberWidth = 6;  // "  12: " before each text
// 78 - 3 - 1 - 6 = 68 columns for the text itself.
constexpr int kTextWidth = kRight - kLeft - 1 - kNumberWidth;

struct Row {
    size_t entry;
    std::string text;  // as shown, the line number or its blanks in front
};

// The entry's text cut into rows at blanks, each at most `width` characters.
std::vector<std::string> wrapped(const std::string& text, size_t width) {
    std::vector<std::string> rows;
    size_t p = 0;
    while (p < text.size()) {
        size_t n = std::min(width, text.size() - p);
        if (p + n < text.size()) {
            // The search starts at p + n, one past the row, so a word that ends exactly at the
            // edge stays whole: "abc def ghi" at width 7 gives "abc def" and "ghi". A blank at p
            // itself is refused, since n would be 0 and the loop would never advance; a word
            // longer than the row is cut at the width.
            const size_t blank = text.rfind(' ', p + n);
            if (blank != std::string::npos && blank > p) n = blank - p;
        }
        rows.push_back(text.substr(p, n));
        p += n;
        while (p < text.size() && text[p] == ' ') ++p;
    }
    // An empty text still gets one row, so its entry can be seen and chosen.
    if (rows.empty()) rows.emplace_back();
    return rows;
}

}  // namespace

// Needs at least one warning: the loop reads warnings[selected] and firstRow[selected + 1] from
// selected 0 on.
WarningsChoice showWarnings(screen::Windows& win, screen::Screen& scr, platform::Keyboard& kbd,
                            std::span<const ProgramWarning> warnings) {
    std::vector<Row> rows;
    std::vector<size_t> firstRow;  // each entry's first row
    for (size_t i = 0; i < warnings.size(); ++i) {
        firstRow.push_back(rows.size());
        std::string number = std::to_string(warnings[i].line) + ": ";
        // "12: " is 4 characters and gets 2 blanks. The max keeps a long number from turning into
        // a negative count, which would be huge as size_t.
        number.insert(0, static_cast<size_t>(std::max<int>(0, kNumberWidth - static_cast<int>(number.size()))), ' ');
        bool first = true;
        for (const std::string& part : wrapped(warnings[i].text, kTextWidth)) {
            rows.push_back({i, (first ? number : std::string(kNumberWidth, ' ')) + part});
            first = false;
        }
    }
    // One more element, the end of the last entry, so that firstRow[selected + 1] holds for the
    // last one too.
    firstRow.push_back(rows.size());
    const int listRows = std::min<int>(kMaxListRows, static_cast<int>(rows.size()));
    // The list, a blank row and the row of keys inside the frame.
    const int bottom = kTop + listRows + 3;
    // Saved before the frame is drawn over it; the extra columns and row are for the shadow.
    screen::SavedArea saved(win, win.saveArea(kLeft, kTop, kRight + 2, bottom + 1));
    scr.hiddenCursor();
    win.drawFrame(kLeft, kTop, kRight, bottom);
    const uint8_t frameAttr = win.scheme.frame.attr(), textAttr = win.scheme.text.attr(),
                  selectedAttr = win.scheme.selected.attr(), keyAttr = win.scheme.hotKey.attr();
    const int width = kRight - kLeft - 1;
    const std::string title = cp(" Предупреждения: ") + std::to_string(warnings.size()) + " ";
    // Centred over the whole frame, 76 columns: with 3 warnings the title has 19 characters and
    // starts at column 3 + 28 = 31.
    scr.writeAt(title, kTop, kLeft + (width + 2 - static_cast<int>(title.size())) / 2, frameAttr);
    const std::string keys = cp(" Enter - к строке   F9 - запустить программу   Esc - в редактор ");
    scr.writeAt(keys, bottom - 1, kLeft + 1 + (width - static_cast<int>(keys.size())) / 2, keyAttr);

    size_t selected = 0, top = 0;
    auto draw = [&] {
        for (int r = 0; r < listRows; ++r) {
            const size_t i = top + static_cast<size_t>(r);
            // Compared by entry, so all rows of a wrapped warning are highlighted together.
            const bool chosen = i < rows.size() && rows[i].entry == selected;
            const uint8_t attr = chosen ? selectedAttr : textAttr;
            scr.fillAt(width, ' ', kTop + 1 + r, kLeft + 1, attr);
            if (i < rows.size()) scr.writeAt(rows[i].text, kTop + 1 + r, kLeft + 1, attr);
        }
        // Marks on the frame where the list goes on above or below.
        scr.setCell(kTop + 1, kRight, screen::makeCell(top > 0 ? 0x18 : win.frameStyle[3], frameAttr));
        scr.setCell(kTop + listRows, kRight,
                    screen::makeCell(top + static_cast<size_t>(listRows) < rows.size() ? 0x19 : win.frameStyle[3],
                                     frameAttr));
    };
    for (;;) {
        // The chosen entry wholly in view.
        if (firstRow[selected] < top) top = firstRow[selected];
        // With 15 rows shown from top 0, an entry on rows 14 to 16 ends at 17, so top becomes 2.
        if (firstRow[selected + 1] > top + static_cast<size_t>(listRows))
            top = firstRow[selected + 1] - static_cast<size_t>(listRows);
        draw();
        const platform::KeyCode k = kbd.readKeyCode();
        const uint8_t scan = platform::keyScan(k), ch = platform::keyChar(k);
        const size_t page = static_cast<size_t>(std::max(1, listRows - 1));
        // A key that moved the choice needs nothing more here: the next turn scrolls and redraws.
        if (screen::moveInList(k, warnings.size(), page, selected)) {
        } else if (ch == 0) {
            switch (scan) {
            case kScanF9: return {true, -1, 0};
            default: break;
            }
        } else if (ch == kEnter) {
            return {false, warnings[selected].line, warnings[selected].column};
        } else if (ch == kEsc) {
            return {};
        }
    }
}

}  // namespace korventa::ide
