#include "ide/Editor.h"

#include <algorithm>
#include <array>

#include "ide/FileCommands.h"
#include "ide/Help.h"
#include "ide/Highlight.h"
#include "ide/Rescue.h"
#include "platform/Cp866.h"
#include "platform/Keys.h"
#include "platform/Text.h"

namespace korventa::ide {

namespace {

using platform::KeyCode;

std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

// Attributes of the editor's window, as background * 16 + foreground.
constexpr uint8_t kFrameAttr = 0x1A;    // frame rows, the status
constexpr uint8_t kTitleAttr = 0x1F;    // title, labels, markers that are on
constexpr uint8_t kMarkerOff = 0x70;    // markers that are off, and "%" always
constexpr uint8_t kBarAttr = 0x31;      // both scroll bars
constexpr uint8_t kCommentAttr = 0x1E;  // the comment pane's text
constexpr uint8_t kKeyLineAttr = 0x7F;  // row 25

// CP866 glyphs of the decorations.
constexpr char kHorizontal = '\xCD';  // ═
constexpr char kShade = '\xB1';       // ▒
constexpr char kThumb = '\xFE';       // ■
constexpr char kArrowLeft = '\x11', kArrowRight = '\x10', kArrowUp = '\x1E', kArrowDown = '\x1F';

// Rows the comment pane takes below the text: its box of five lines and two frame rows.
constexpr int kPaneRows = 7;

// Scan codes of the editor's extended keys.
enum : uint8_t {
    kScanAltX = 0x2D, kScanF1 = 0x3B, kScanF2 = 0x3C, kScanF3 = 0x3D, kScanF4 = 0x3E,
    kScanF8 = 0x42, kScanF9 = 0x43, kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B,
    kScanRight = 0x4D, kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51, kScanIns = 0x52,
    kScanDel = 0x53, kScanCtrlF1 = 0x5E, kScanCtrlF4 = 0x61, kScanAltF1 = 0x68,
    kScanAltF5 = 0x6C, kScanCtrlLeft = 0x73, kScanCtrlRight = 0x74, kScanCtrlPgDn = 0x76,
    kScanAlt2 = 0x79, kScanAlt4 = 0x7B, kScanAlt7 = 0x7E, kScanCtrlPgUp = 0x84,
    kScanL = 0x26,  // the L key, whatever letter the layout gives it
};

// Ctrl-K and Ctrl-Q, the prefixes of the block and bookmark commands; Ctrl-S saves, Ctrl-Z
// undoes and Ctrl-U redoes.
constexpr uint8_t kCtrlK = 11, kCtrlQ = 17, kCtrlS = 19, kCtrlU = 21, kCtrlZ = 26;
// The other control keys the editor acts on, as the keyboard gives their characters.
constexpr uint8_t kCtrlE = 5, kBackspace = 8, kCtrlEnter = 10, kEnter = 13, kCtrlY = 25,
                  kEscape = 27, kCtrlBackspace = 127;

// The characters typing puts into the text: control characters are no text (the file would
// show them as glyphs, and Ctrl-Z would end it when read back); TAB is.
bool typedIntoText(uint8_t c) { return c == '\t' || (c >= 0x20 && c != 0x7F); }

// The mark of a text that differs from the file, on the bottom frame row left of the status.
constexpr char kModifiedMark = '*';

// The comment markers' switches, as the options keep them.
constexpr int kMarkerAmp = 1, kMarkerAt = 2, kMarkerDollar = 4;

}  // namespace

// ---- the display form ---------------------------------------------------------------------------

std::string expandTabs(std::string_view line) {
    // For "a", TAB, "b": with the TAB stored out holds 2 characters, 6 blanks follow, and "b"
    // lands in column 9.
    std::string out;
    out.reserve(line.size() + 16);
    int tabs = 0;
    for (char c : line) {
        out.push_back(c);
        // Past kMaxExpandedTabs a TAB takes one cell. rawIndex and drawRow apply the same limit;
        // if one of them differed, the cursor would stand beside the character it acts on.
        if (c == '\t' && tabs < kMaxExpandedTabs) {
            ++tabs;
            // The TAB stood at column out.size(); the next character goes to a column 1 mod 8.
            const int col = static_cast<int>(out.size());
            out.append(static_cast<size_t>(kTabStop - 1 - (col - 1) % kTabStop), ' ');
        }
    }
    return out;
}

// The result is 1-based. A cursor beyond the text counts one column for each position past the
// end: on "ab", position 5 gives 1 + 2 + 3 = 6. On TAB, "a", "b", position 2 gives 1 + 9 = 10, the
// column of "b".
int displayColumn(int cursorCol, std::string_view line) {
    const int len = static_cast<int>(line.size());
    const int inside = std::min(cursorCol, len);
    const int shown = static_cast<int>(expandTabs(line.substr(0, static_cast<size_t>(inside))).size());
    return 1 + shown + std::max(0, cursorCol - len);
}

// The inverse of displayColumn, but also 1-based in its result, so callers subtract 1 to get a
// cursorCol. On TAB, "a", "b", column 10 gives 3, position 2. A column inside a TAB gives the TAB
// itself: column 5 there gives 1, position 0.
int rawIndex(int column, std::string_view line) {
    int count = 0, width = 0, tabs = 0;
    for (char c : line) {
        if (width + 1 > column) return count;  // this character starts right of the column
        ++count;
        int w = 1;
        if (c == '\t' && tabs < kMaxExpandedTabs) {
            ++tabs;
            w = kTabStop - width % kTabStop;
        }
        width += w;
    }
    // Beyond the text each further column is one more position: column 6 on "ab" gives 2 + 4 = 6,
    // position 5, which displayColumn turns back into column 6.
    return count + std::max(0, column - width);
}

// The upper ranges are the Cyrillic letters of CP866; the gap between them, 0xB0 to 0xDF, holds
// the shades and box-drawing characters.
bool isNameChar(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '_' || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

// ---- the editor ------------------------------------------------------------------------------------

Editor::Editor(screen::Screen& screen, platform::Keyboard& keyboard, screen::Windows& windows,
               EditorBuffer& buffer)
    : buf(buffer), scr(screen), kbd(keyboard), win(windows) {}

// The title shows the name in upper case, while the disk name keeps the case as typed, which
// matters where file names are case-sensitive.
void Editor::setFileName(const std::string& typed) { setNames(platform::upperCase(typed), typed); }

void Editor::setNames(const std::string& shown, const std::string& disk) {
    fileName = shown;
    diskName = disk;
    rescue::noteFileName(diskName);
}

void Editor::setText(platform::ProgramText text, const platform::FileForm& form) {
    buf.setLines(std::move(text.lines), std::move(text.tags));
    lastDeletedTag = 0;  // a kept line of the old file is none of the new one's
    comments = std::move(text.comments);
    fileForm = form;
    block = TextBlock{};  // marks of the old text would mean nothing in the new one
    found = Found{};
    if (!comments.empty()) commentPane = true;
    // The view first: reopening draws the status, which reads the cursor's line of the new text.
    resetView();
    if (editorOpen) reopenWindow();
    modified = false;
    history.reset(buf, view(), block, true);
}

platform::ProgramText Editor::programText() const {
    platform::ProgramText t;
    t.lines = buf.lines;
    t.tags = buf.tags;
    t.comments = comments;
    return t;
}

void Editor::resetView() {
    topLine = 0;
    cursorRow = 0;
    cursorCol = 0;
    hScroll = 0;
}

// Brings a place into view, moving the window no more than needed. It redraws the text only when
// the view moved, so a caller that changed the text or a highlight must redraw by itself.
void Editor::showPlace(int32_t line, int column) {
    line = std::clamp<int32_t>(line, 0, buf.lastLine());
    const int h = std::max(0, height);
    const int32_t oldTop = topLine;
    const int oldScroll = hScroll;
    if (line < topLine || line > topLine + h) topLine = std::max<int32_t>(0, line - h / 2);
    cursorRow = static_cast<int>(line - topLine);
    cursorCol = std::clamp(column, 0, static_cast<int>(buf.lines[static_cast<size_t>(line)].size()));
    const int shown = displayColumn(cursorCol, currentLine());
    // Needs topLine and cursorRow already set, since currentLine depends on them. With width 76,
    // column 100 gives hScroll 100 - 1 - 38 = 61, near the middle of the window.
    if (shown <= hScroll || shown > hScroll + width) hScroll = std::max(0, shown - 1 - width / 2);
    if (editorOpen && (topLine != oldTop || hScroll != oldScroll)) redrawText();
    showStatus();
}

EditorExit Editor::openEditor(const std::string& name, int maxLineLength, int l, int t, int w,
                              int h) {
    editorOpen = true;
    // A limit of 0 keeps the one the buffer already has.
    if (maxLineLength != 0) buf.maxLineLength = maxLineLength;
    left = l;
    top = t;
    width = w;
    // openHeight remembers the full height asked for, while height shrinks when the comment pane
    // takes its share. Both, like width, are the offset of the last row or column, so the text
    // area is width + 1 by height + 1 cells.
    openHeight = h;
    openWindow();
    if (!name.empty()) {
        setFileName(name);
        drawDecorations();
        // setFileName has put fileName in upper case, so the comparison holds however the name was
        // typed. With that name the text already in the buffer stays.
        if (fileName != "NONAME.PRO") fileCommand(*this, FC_LOAD_CURRENT);
    }
    return editLoop();
}

void Editor::openWindow() {
    // With openHeight 20 and the pane on, height is 13: text rows top to top + 13, the frame's
    // lower row at top + 14, and the pane's box from top + 15 to top + 21. That last row is top +
    // openHeight + 1, so both layouts fill the same area.
    height = openHeight - (commentPane ? kPaneRows : 0);
    // The whole area the window may cover, the pane's rows included, so that closing it
    // leaves nothing of either box behind.
    windowSave_ = win.saveArea(left - 1, top - 1, left + width + 1, top + openHeight + 1);
    win.drawFrame(left - 1, top - 1, left + width + 1, top + height + 1);
    if (commentPane) {
        win.frameStyle = screen::kSingleFrame;
        win.drawFrame(left - 1, top + height + 2, left + width + 1, top + height + kPaneRows + 1);
    }
    scr.setWindow(left, top, left + width, top + height);
    redrawText();
    drawDecorations();
}

void Editor::closeWindow() {
    if (windowSave_) win.restoreArea(std::move(windowSave_));
}

// ---- drawing ------------------------------------------------------------------------------------------

void Editor::drawRow(int row) {
    const int screenRow = top + row;
    // Limited to the screen's width because the cells are gathered in an array of that size.
    const int cols = std::min(width + 1, screen::kCols);
    const int32_t index = topLine + row;
    if (index > buf.lastLine()) {
        scr.fillAt(cols, ' ', screenRow, left, kRowBlankAttr);
        return;
    }
    const std::string& line = buf.lines[static_cast<size_t>(index)];
    // One attribute for each raw character, not for each display column, so the loop below indexes
    // rowAttrs_ with i and not with column.
    characterAttributes(line, options.highlighting, rowAttrs_);

    // The display form cell by cell, each cell in its character's colour: a TAB's blanks take
    // the TAB's. Display columns hScroll + 1 to hScroll + cols are in the window.
    std::array<screen::Cell, screen::kCols> cells;
    cells.fill(screen::makeCell(' ', kRowBlankAttr));
    int column = 1, tabs = 0;
    for (size_t i = 0; i < line.size() && column <= hScroll + cols; ++i) {
        const uint8_t c = static_cast<uint8_t>(line[i]);
        int w = 1;
        if (c == '\t' && tabs < kMaxExpandedTabs) {
            ++tabs;
            // The same width as in expandTabs, reckoned from the 1-based column: a TAB at column 3
            // takes 8 - 2 = 6 cells, and the next character starts at 9.
            w = kTabStop - (column - 1) % kTabStop;
        }
        for (int k = 0; k < w; ++k) {
            const int at = column + k - hScroll - 1;
            // Checked cell by cell because the window's edge can cut through a TAB, leaving just
            // some of its blanks visible.
            if (at >= 0 && at < cols) cells[static_cast<size_t>(at)] = screen::makeCell(k == 0 ? c : ' ', rowAttrs_[i]);
        }
        column += w;
    }
    // The block last, over the colouring, whether highlighting is on or off.
    int from, to;
    if (blockColumns(block, index, line, from, to)) {
        // blockColumns gives INT_MAX as the end for lines that the block runs past, so the
        // window's last column has to stop the loop. The blanks right of such a line's text are
        // coloured too.
        for (int col = std::max(from, hScroll + 1); col < to && col <= hScroll + cols; ++col) {
            screen::Cell& cell = cells[static_cast<size_t>(col - hScroll - 1)];
            cell = screen::makeCell(screen::cellChar(cell), kBlockAttr);
        }
    }
    // Drawn after the block, so the found text shows in its own colour even where it is also the
    // marked block.
    if (found.line == index) {
        const int from = displayColumn(found.from, line), to = displayColumn(found.to, line);
        for (int col = std::max(from, hScroll + 1); col < to && col <= hScroll + cols; ++col) {
            screen::Cell& cell = cells[static_cast<size_t>(col - hScroll - 1)];
            cell = screen::makeCell(screen::cellChar(cell), kFoundAttr);
        }
    }
    for (int i = 0; i < cols; ++i) scr.setCell(screenRow, left + i, cells[static_cast<size_t>(i)]);
}

void Editor::redrawText() {
    for (int r = 0; r <= height; ++r) drawRow(r);
}

void Editor::drawTitleRow() {
    const int row = top - 1;
    scr.fillAt(width + 1, kHorizontal, row, left, kFrameAttr);

    // The name as the user gave it, centred while it fits; a longer one moves left, and one
    // longer than the room keeps its end (the file's own name) behind "...". It never runs
    // into the comment label: one column of frame stays between them.
    const std::string label = cp(" Редактируется: ");
    const int room = width - 22;  // columns left .. left + width - 23
    std::string name = diskName;
    const int nameRoom = std::max(0, room - static_cast<int>(label.size()) - 1);
    if (static_cast<int>(name.size()) > nameRoom) {
        const size_t keep = static_cast<size_t>(std::max(0, nameRoom - 3));
        name = "..." + name.substr(name.size() - keep);
    }
    const std::string title = label + name + " ";
    const int len = static_cast<int>(title.size());
    const int centred = width / 2 + left - len / 2;
    scr.writeAt(title, row, std::max(left, std::min(centred, left + room - len)), kTitleAttr);

    scr.writeAt(cp("Комментарий:") + std::string(9, ' '), row, left + width - 21, kTitleAttr);
    const int m = options.commentMarkers;
    scr.writeAt("%", row, left + width - 8, kMarkerOff);
    scr.writeAt("@", row, left + width - 6, (m & kMarkerAt) ? kTitleAttr : kMarkerOff);
    scr.writeAt("$", row, left + width - 4, (m & kMarkerDollar) ? kTitleAttr : kMarkerOff);
    scr.writeAt("&", row, left + width - 2, (m & kMarkerAmp) ? kTitleAttr : kMarkerOff);
}

void Editor::drawDecorations() {
    if (!editorOpen) return;
    drawTitleRow();
    if (commentPane) scr.writeAt(cp(" Комментарий: "), top + height + 2, left + 2, kTitleAttr);
    scr.fillAt(screen::kCols, ' ', screen::kRows, 1, kKeyLineAttr);
    scr.writeAt(cp("F1 Подсказка F2 Сохранить F3 Загрузить F4 Поиск F9 Запуск <ESC> Главное Меню"),
                screen::kRows, 1, kKeyLineAttr);
    showStatus();
}

void Editor::drawCommentPane() {
    const int32_t line = cursorLine();
    // The first entry whose range holds the cursor's line is shown. When none does, the loop below
    // still fills the pane's rows with blanks, which clears the comment of the line the cursor
    // came from.
    const platform::LineComment* shown = nullptr;
    for (const platform::LineComment& c : comments)
        if (c.firstLine <= line && line <= c.lastLine) {
            shown = &c;
            break;
        }
    for (int i = 0; i < platform::kCommentLines; ++i) {
        const int row = top + height + 3 + i;
        scr.fillAt(width + 1, ' ', row, left, kCommentAttr);
        if (shown) scr.writeAt(shown->text[i].substr(0, static_cast<size_t>(width + 1)), row, left,
                               kCommentAttr);
    }
}

void Editor::showStatus() {
    if (!editorOpen) return;
    const int bottom = top + height + 1;
    const std::string& line = currentLine();
    const int code = cursorCol < static_cast<int>(line.size())
                         ? static_cast<uint8_t>(line[static_cast<size_t>(cursorCol)]) : 0;
    std::string status = std::string(1, kHorizontal) + " " + std::to_string(cursorLine()) + ":" +
                         std::to_string(displayColumn(cursorCol, line)) + " [" +
                         std::to_string(code) + "]" + std::string(6, kHorizontal);
    if (status.size() > 50) status.resize(50);
    scr.writeAt(status, bottom, left + 3, kFrameAttr);
    scr.writeAt(std::string(1, modified ? kModifiedMark : kHorizontal), bottom, left + 1,
                modified ? kTitleAttr : kFrameAttr);

    // The bars' thumbs: positions 2 up to the bar's last shaded cell.
    const int hCells = width - 26;
    std::string hBar = kArrowLeft + std::string(static_cast<size_t>(hCells), kShade) + kArrowRight;
    int p = (width - 27) * cursorCol / std::max(1, buf.maxLineLength - 1);
    p = std::clamp(p, 0, hCells - 1);  // a loaded line may be longer than editing makes them
    hBar[static_cast<size_t>(p + 1)] = kThumb;
    scr.writeAt(hBar, bottom, left + 22, kBarAttr);

    const int vCells = height - 4;
    if (vCells > 0) {
        std::string vBar = kArrowUp + std::string(static_cast<size_t>(vCells), kShade) + kArrowDown;
        int q = static_cast<int>(static_cast<int64_t>(vCells) * cursorLine() / (buf.lastLine() + 1));
        q = std::clamp(q, 0, vCells - 1);
        vBar[static_cast<size_t>(q + 1)] = kThumb;
        scr.writeDownAt(vBar, top + 1, left + width + 1, kBarAttr);
    }
    if (commentPane) drawCommentPane();
    placeCursor();
}

void Editor::placeCursor() {
    const int col = left + displayColumn(cursorCol, currentLine()) - hScroll - 1;
    const int row = top + cursorRow;
    // pageUp and pageDown can keep hScroll and cursorCol while changing the line, and TABs there
    // may put the cursor's column outside the window. It is then hidden at the right edge instead
    // of being drawn over the frame.
    const bool visible = col >= left && col <= left + width;
    scr.setCursorState({visible ? col : left + width, row,
                        !visible     ? screen::CursorShape::Hidden
                        : insertMode ? screen::CursorShape::Normal
                                     : screen::CursorShape::Block});
}

// ---- the key loop ---------------------------------------------------------------------------------------

EditorExit Editor::editLoop() {
    showStatus();
    for (;;) {
        EditorExit exit = EditorExit::Menu;
        if (handleKey(kbd.readKeyCode(), exit)) return exit;
    }
}

bool Editor::handleKey(KeyCode key, EditorExit& exit) {
    // Changes made between keys (the menus' commands) are a step of their own.
    recordChanges(EditKind::Between);
    EditKind kind = EditKind::Other;
    const bool leaves = actOnKey(key, exit, kind);
    recordChanges(kind);
    return leaves;
}

void Editor::recordChanges(EditKind kind) { history.record(buf, view(), block, kind, !modified); }

bool Editor::actOnKey(KeyCode key, EditorExit& exit, EditKind& kind) {
    if (found.line >= 0) {
        // The key after a search: the found text looks like any other again.
        const int32_t row = found.line - topLine;
        found = Found{};
        if (row >= 0 && row <= height) drawRow(static_cast<int>(row));
    }
    if (key == 0) {
        exit = EditorExit::Menu;
        return true;
    }
    if (key == platform::key::PasteBegin || key == platform::key::CtrlShiftZ) {
        if (key == platform::key::PasteBegin) pasteFromKeys();
        else redo();
        showStatus();
        return false;
    }
    const uint8_t ch = platform::keyChar(key), scan = platform::keyScan(key);
    if (ch != 0) {
        switch (ch) {
        case kEnter: enter(); break;
        case kCtrlEnter: insertLineAbove(); break;
        case kBackspace:
            backspace();
            kind = EditKind::Deleting;
            break;
        case kCtrlBackspace: deleteToLineStart(); break;
        case kCtrlE: deleteToLineEnd(); break;
        case kCtrlY: deleteLine(); break;
        case kCtrlK: blockCommand(*this, kbd.readKeyCode()); break;
        case kCtrlQ: {
            const KeyCode next = kbd.readKeyCode();
            const uint8_t c = platform::keyChar(next);
            if (c >= '0' && c <= '9') goToBookmark(*this, c - '0');
            else if (c != 0 && platform::keyScan(next) == kScanL) restoreDeletedLine();
            break;
        }
        case kCtrlS: fileCommand(*this, FC_SAVE); break;
        case kCtrlZ: undo(); break;
        case kCtrlU: redo(); break;
        case kEscape:
            exit = EditorExit::Menu;
            return true;
        default:
            // Keys without a command type nothing.
            if (typedIntoText(ch)) {
                typeChar(ch);
                kind = EditKind::Typing;
            }
            break;
        }
        showStatus();
        return false;
    }
    switch (scan) {
    case kScanUp: up(); break;
    case kScanDown: down(); break;
    case kScanLeft: left1(); break;
    case kScanRight: right1(); break;
    case kScanHome: home(); break;
    case kScanEnd: end(); break;
    case kScanPgUp: pageUp(); break;
    case kScanPgDn: pageDown(); break;
    case kScanCtrlPgUp: textStart(); break;
    case kScanCtrlPgDn: textEnd(); break;
    case kScanCtrlLeft: wordLeft(); break;
    case kScanCtrlRight: wordRight(); break;
    case kScanIns: toggleInsert(); break;
    case kScanDel:
        del();
        kind = EditKind::Deleting;
        break;
    case kScanF1:
        if (host) host->help(HelpRequest::Index, {});
        break;
    case kScanCtrlF1:
        if (host) host->help(HelpRequest::WordAtCursor, contextWord());
        break;
    case kScanAltF1:
        if (host) host->help(HelpRequest::PreviousTopic, {});
        break;
    case kScanF2: fileCommand(*this, FC_SAVE); break;
    case kScanF3: fileCommand(*this, FC_LOAD); break;
    case kScanF4:
    case kScanCtrlF4:
        if (host) host->search(scan == kScanF4 ? SearchRequest::Find : SearchRequest::FindNext);
        break;
    case kScanF8:
        exit = EditorExit::Check;
        return true;
    case kScanF9:
        exit = EditorExit::Run;
        return true;
    case kScanAltX:
        if (host && host->quitProgram()) {
            exit = EditorExit::Quit;
            return true;
        }
        break;
    case kScanAltF5:
        if (host) host->showUserScreen();
        break;
    case kScanAlt7: options.commentMarkers ^= kMarkerAmp; drawDecorations(); break;
    case kScanAlt2: options.commentMarkers ^= kMarkerAt; drawDecorations(); break;
    case kScanAlt4: options.commentMarkers ^= kMarkerDollar; drawDecorations(); break;
    default: break;
    }
    showStatus();
    return false;
}

std::string Editor::contextWord() const {
    // Read from the line itself, not the screen: a word at the window's first column ends at
    // the line's start, not at the frame beside it. A TAB ends a word as its blanks do.
    const std::string& line = currentLine();
    const int len = static_cast<int>(line.size());
    // Positions outside the line count as delimiters. This protects the indexing below and stops
    // both scans at the line's ends without tests of their own.
    auto delimiter = [&](int i) {
        if (i < 0 || i >= len) return true;
        const uint8_t c = static_cast<uint8_t>(line[static_cast<size_t>(i)]);
        return c == '\t' || HelpViewer::isDelimiter(c);
    };
    int c = cursorCol;
    if (delimiter(c)) {
        // The cursor may stand just after a word.
        if (c == 0 || delimiter(c - 1)) return {};
        --c;
    }
    while (!delimiter(c - 1)) --c;
    std::string word;
    // Underscores are dropped from the word while the scan goes on past them, unless HelpViewer
    // counts them as delimiters: foo_bar then gives foobar.
    for (; !delimiter(c); ++c)
        if (line[static_cast<size_t>(c)] != '_') word += line[static_cast<size_t>(c)];
    return word;
}

// ---- cursor movement -------------------------------------------------------------------------------------

void Editor::scrollRightIfNeeded() {
    // One step of kTabStop is enough after a move of one character, as even a TAB advances no more
    // than that. With width 76, reaching column 77 sets hScroll to 8 and the cursor shows in the
    // window's column 69.
    if (displayColumn(cursorCol, currentLine()) > width + hScroll) {
        hScroll += kTabStop;
        redrawText();
    }
}

void Editor::right1() {
    // The cursor may go past the end of the line up to the length limit. The line itself grows
    // only when something is typed or joined there.
    if (cursorCol < buf.maxLineLength) ++cursorCol;
    scrollRightIfNeeded();
}

void Editor::left1() {
    if (cursorCol > 0) --cursorCol;
    // Column hScroll is the one just left of the window, so the window goes back one step as soon
    // as the cursor reaches it.
    if (displayColumn(cursorCol, currentLine()) <= hScroll && hScroll > 0) {
        hScroll = std::max(0, hScroll - kTabStop);
        redrawText();
    }
}

void Editor::up() {
    if (cursorLine() == 0) return;
    // Taken before topLine or cursorRow changes, since currentLine then means another line. The
    // display column is what is kept: from position 2 on TAB, "a", "b" (column 10) the cursor goes
    // to position 9 on "abc", still column 10.
    const int column = displayColumn(cursorCol, currentLine());
    if (cursorRow == 0) {
        --topLine;
        redrawText();
    } else {
        --cursorRow;
    }
    cursorCol = std::min(rawIndex(column, currentLine()) - 1, buf.maxLineLength);
}

void Editor::down() {
    if (cursorLine() >= buf.lastLine()) return;
    const int column = displayColumn(cursorCol, currentLine());
    if (cursorRow == height) {
        ++topLine;
        redrawText();
    } else {
        ++cursorRow;
    }
    // As in up: a column inside a TAB of the new line puts the cursor on that TAB, and on an
    // over-long loaded line the position stops at the limit.
    cursorCol = std::min(rawIndex(column, currentLine()) - 1, buf.maxLineLength);
}

void Editor::home() {
    cursorCol = 0;
    if (hScroll != 0) {
        hScroll = 0;
        redrawText();
    }
}

void Editor::end() {
    // Must be set first, as the display column is worked out from it.
    cursorCol = static_cast<int>(currentLine().size());
    const int column = displayColumn(cursorCol, currentLine());
    // Right of the visible columns the window follows the cursor; left of them too, so that
    // the cursor is never left outside the window.
    if (column > hScroll + width + 1 || column <= hScroll) {
        // Puts the cursor about two thirds across: with width 76, column 100 gives hScroll 100 -
        // 50 = 50.
        hScroll = std::max(0, column - 2 * width / 3);
        redrawText();
    }
}

void Editor::pageUp() {
    if (options.smoothScrolling) {
        if (topLine == 0) return;
        const int row = cursorRow;
        // up scrolls only from the window's first row, so the cursor is put there for the loop and
        // its row is restored afterwards.
        cursorRow = 0;
        for (int i = 0; i < height; ++i) up();
        cursorRow = row;
        return;
    }
    topLine -= height;
    if (topLine + cursorRow > buf.lastLine()) topLine = buf.lastLine() - cursorRow;
    if (topLine < 0) topLine = 0;
    redrawText();
}

void Editor::pageDown() {
    if (options.smoothScrolling) {
        if (topLine + height >= buf.lastLine()) return;
        const int row = cursorRow;
        // The counterpart of pageUp: down scrolls only from the last row.
        cursorRow = height;
        for (int i = 0; i < height; ++i) down();
        cursorRow = row;
        return;
    }
    // The window holds height + 1 rows, so one line of the old page stays in view.
    topLine += height;
    if (topLine + cursorRow > buf.lastLine()) topLine = buf.lastLine() - cursorRow;
    if (topLine < 0) topLine = 0;
    redrawText();
}

void Editor::textStart() {
    topLine = 0;
    cursorRow = 0;
    cursorCol = 0;
    hScroll = 0;
    redrawText();
}

void Editor::textEnd() {
    // The window moves only when the last line is below it; otherwise just the cursor goes down.
    if (buf.lastLine() > topLine + height) {
        topLine = buf.lastLine() - height;
        cursorRow = height;
    } else {
        cursorRow = buf.lastLine() - topLine;
    }
    redrawText();
    // Comes after the row is set, since end works on the cursor's line.
    end();
}

bool Editor::onNameChar() const {
    const std::string& line = currentLine();
    return cursorCol < static_cast<int>(line.size()) &&
           isNameChar(static_cast<uint8_t>(line[static_cast<size_t>(cursorCol)]));
}

void Editor::wordRight() {
    // w tells whether the position before the step was on a name character. The walk stops on a
    // name character reached from another kind: in "ab cd" from position 0 it passes 1 and 2 and
    // stops at 3.
    bool w = onNameChar();
    for (;;) {
        right1();
        // A loaded line may run on past where the cursor can go: there it ends for the cursor.
        if (cursorCol >= std::min(static_cast<int>(currentLine().size()), buf.maxLineLength)) {
            if (cursorLine() == buf.lastLine()) return;
            // home comes before down, so the display column that down carries over is 1 and the
            // next line is entered at its start.
            home();
            down();
        }
        if (!w && onNameChar()) return;
        w = onNameChar();
    }
}

void Editor::wordLeft() {
    bool w = onNameChar();
    int steps = 0;
    while (cursorCol > 0) {
        left1();
        // Stepping off the front of a word means its start is one to the right. In "ab cd" from
        // position 4 the walk reaches 2 and goes back to 3. The first step is exempt through
        // steps, so that from 3, already a word's start, it goes on to 0.
        if (w && steps > 0 && !onNameChar()) {
            right1();
            return;
        }
        w = onNameChar();
        ++steps;
    }
    // A word starting at column 0 has nothing before it to step onto, so the cursor stays there.
    // Without such a word, or when it began at column 0, it goes to the end of the previous line.
    if (cursorLine() != 0 && (!w || steps == 0)) {
        up();
        end();
    }
}

void Editor::toggleInsert() { insertMode = !insertMode; }

// ---- changing the text ---------------------------------------------------------------------------------------

void Editor::typeChar(uint8_t c) {
    modified = true;
    std::string& line = buf.lines[static_cast<size_t>(cursorLine())];
    const int len = static_cast<int>(line.size());
    const size_t at = static_cast<size_t>(cursorCol);
    if (cursorCol >= len) {
        if (cursorCol + 1 <= buf.maxLineLength) {
            // Typed beyond the text, the gap is filled with blanks: "ab" with the cursor at 4
            // becomes "ab", two blanks and the character.
            line.resize(at, ' ');
            line.push_back(static_cast<char>(c));
            block.charInserted(cursorLine(), cursorCol);
        }
    } else if (insertMode) {
        if (len < buf.maxLineLength) {
            line.insert(at, 1, static_cast<char>(c));
            // Typing at either edge of the block stays outside it. With marks 2 and 5 on this
            // line, a character at 2 moves them to 3 and 6, and one at 5 leaves them alone.
            block.charInserted(cursorLine(), cursorCol);
        }
    } else {
        // Overwriting shifts no characters, so the marks need no update.
        line[at] = static_cast<char>(c);
    }
    drawRow(cursorRow);
    right1();
}

bool Editor::canMakeLine() {
    // lastLine() + 1 is the number of lines, so this asks for room for one more. On refusal the
    // message has already been shown, and the caller has only to return.
    if (buf.lastLine() + 1 < buf.maxLines) return true;
    sayTextFull(false);
    return false;
}

void Editor::sayTextFull(bool forBlock) {
    // Keys typed ahead are the rest of a paste: the lines they would make cannot go in either,
    // and typed into the last line they would run it together unseen.
    const bool typedAhead = kbd.keyPressed();
    while (kbd.keyPressed()) kbd.readKeyCode();
    const std::string room = std::to_string(buf.maxLines);
    // The message about a block takes precedence. The waiting keys are dropped in either case,
    // before the box opens, so none of them can reach it.
    const std::string text =
        forBlock ? "Блок не помещается: в тексте не может быть больше " + room + " строк"
        : typedAhead ? "В тексте уже " + room + " строк: остаток вставки не помещается"
                     : "В тексте уже " + room + " строк: новая строка не помещается";
    win.messageBox(0, 0, cp(text.c_str()));
}

void Editor::enter() {
    modified = true;
    if (!canMakeLine()) return;
    const size_t index = static_cast<size_t>(cursorLine());
    const std::string line = buf.lines[index];
    const size_t at = std::min(static_cast<size_t>(cursorCol), line.size());
    std::string upper = line.substr(0, at);
    const std::string rest = line.substr(at);

    block.lineSplit(cursorLine(), cursorCol);
    const std::string shown = expandTabs(upper);
    size_t indent = 0;
    while (indent < shown.size() && static_cast<uint8_t>(shown[indent]) <= 32) ++indent;
    if (indent == shown.size()) indent = 0;  // nothing but blanks: no indentation

    // Both parts come of the line: the one that holds all of its text is still that line.
    buf.lines[index] = std::move(upper);
    buf.insertLine(cursorLine() + 1, rest.empty() ? std::string() : std::string(indent, ' ') + rest,
                   buf.tag(cursorLine()));
    if (cursorRow == height) ++topLine;
    else ++cursorRow;
    cursorCol = static_cast<int>(indent);
    hScroll = 0;
    if (cursorCol > width) hScroll = cursorCol - 2 * width / 3;
    redrawText();
}

void Editor::insertLineAbove() {
    modified = true;
    if (!canMakeLine()) return;
    // The whole line goes down: as a split at its first column.
    block.lineSplit(cursorLine(), 0);
    buf.insertLine(cursorLine(), std::string());
    if (cursorRow == height) ++topLine;
    else ++cursorRow;
    cursorCol = 0;
    hScroll = 0;
    redrawText();
}

void Editor::del() {
    std::string& line = buf.lines[static_cast<size_t>(cursorLine())];
    if (cursorCol < static_cast<int>(line.size())) {
        modified = true;
        line.erase(static_cast<size_t>(cursorCol), 1);
        block.charsDeleted(cursorLine(), cursorCol, 1);
        drawRow(cursorRow);
        return;
    }
    if (cursorLine() == buf.lastLine()) return;
    modified = true;
    const size_t next = static_cast<size_t>(cursorLine()) + 1;
    if (static_cast<size_t>(cursorCol) + buf.lines[next].size() >
        static_cast<size_t>(buf.maxLineLength)) {
        bell();
        return;
    }
    line.resize(static_cast<size_t>(cursorCol), ' ');
    const int32_t nextLine = cursorLine() + 1;
    buf.setTag(cursorLine(),
               EditorBuffer::joinedTag(line, buf.tag(cursorLine()), buf.lines[next], buf.tag(nextLine)));
    line += buf.lines[next];
    block.linesJoined(cursorLine(), cursorCol);
    buf.eraseLines(nextLine, 1);
    redrawText();
}

void Editor::backspace() {
    modified = true;
    if (cursorCol == 0) {
        if (cursorLine() == 0) return;
        // Joining with the line above is the same as del at that line's end, so its length check
        // and bell apply here too.
        up();
        end();
        del();
        return;
    }
    left1();
    std::string& line = buf.lines[static_cast<size_t>(cursorLine())];
    // Beyond the text there is no character to remove, and just the cursor moves.
    if (cursorCol < static_cast<int>(line.size())) {
        line.erase(static_cast<size_t>(cursorCol), 1);
        block.charsDeleted(cursorLine(), cursorCol, 1);
        drawRow(cursorRow);
    }
}

void Editor::deleteToLineStart() {
    std::string& line = buf.lines[static_cast<size_t>(cursorLine())];
    if (line.empty()) return;
    // With the cursor beyond the text the whole line goes, and the marks are told the number of
    // characters really removed.
    const size_t n = std::min(static_cast<size_t>(cursorCol), line.size());
    if (n > 0) {
        line.erase(0, n);
        block.charsDeleted(cursorLine(), 0, static_cast<int>(n));
        modified = true;
    }
    home();
    // home redraws only if the window was scrolled sideways, so the row has to be drawn here as
    // well.
    drawRow(cursorRow);
}

void Editor::deleteToLineEnd() {
    std::string& line = buf.lines[static_cast<size_t>(cursorLine())];
    if (cursorCol >= static_cast<int>(line.size())) return;
    // The count needs the length before the erase. Marks inside the removed part go to the
    // cursor's position.
    block.charsDeleted(cursorLine(), cursorCol, static_cast<int>(line.size()) - cursorCol);
    line.erase(static_cast<size_t>(cursorCol));
    modified = true;
    drawRow(cursorRow);
}

void Editor::deleteLine() {
    modified = true;
    if (cursorLine() == buf.lastLine()) return;
    block.lineRemoved(cursorLine());
    lastDeletedLine = std::move(buf.lines[static_cast<size_t>(cursorLine())]);
    lastDeletedTag = buf.tag(cursorLine());
    buf.eraseLines(cursorLine(), 1);
    redrawText();
}

void Editor::restoreDeletedLine() {
    modified = true;
    if (lastDeletedLine.empty() || !canMakeLine()) return;
    home();
    cursorCol = 0;
    enter();
    up();
    buf.lines[static_cast<size_t>(cursorLine())] = lastDeletedLine;
    buf.setTag(cursorLine(), lastDeletedTag);
    redrawText();
}

// ---- undo and redo ---------------------------------------------------------------------------------------

void Editor::undo() { stepHistory(true); }
void Editor::redo() { stepHistory(false); }

void Editor::stepHistory(bool back) {
    recordChanges(EditKind::Between);  // what the text is now is the last step's end
    EditHistory::Applied a;
    if (!(back ? history.undo(buf, a) : history.redo(buf, a))) {
        bell();
        return;
    }
    block = a.block;
    found = Found{};
    modified = !a.saved;
    // The cursor where it stood when the text was so; the changed lines in sight.
    const int32_t line = std::clamp<int32_t>(a.view.topLine + a.view.cursorRow, 0, buf.lastLine());
    cursorRow = std::clamp(a.view.cursorRow, 0, std::max(0, height));
    topLine = std::max<int32_t>(0, line - cursorRow);
    cursorRow = static_cast<int>(line - topLine);
    cursorCol = std::clamp(a.view.cursorCol, 0, buf.maxLineLength);
    hScroll = std::max(0, a.view.hScroll);
    // A cursor away from the changed lines (a block changed from elsewhere) goes to them when
    // they are out of sight.
    const int32_t first = std::min(a.firstLine, buf.lastLine());
    const bool atChange = line >= first && line < first + std::max(1, a.lineCount);
    if (!atChange && (first < topLine || first > topLine + height)) showPlace(first, 0);
    redrawText();
}

// ---- pasting ---------------------------------------------------------------------------------------------

void Editor::pasteFromKeys() {
    // No text that fits into the editor is longer than this: past it the paste is only
    // read to its end, and counted, so that a huge paste takes no more memory than a text.
    const size_t room = static_cast<size_t>(buf.maxLines) * (static_cast<size_t>(buf.maxLineLength) + 1);
    std::string text;
    bool afterCr = false, overflow = false;
    size_t length = 0, longest = 0;
    for (;;) {
        // Escapes inside a paste never come as keys: an Esc is the user's, and ends a paste
        // whose end was lost.
        const KeyCode k = kbd.readKeyCode();
        if (k == 0 || k == platform::key::PasteEnd || k == platform::key::Esc) break;
        const uint8_t c = platform::keyChar(k);
        // CR, LF and CR LF each break the line once.
        if (c == '\n' && afterCr) {
            afterCr = false;
            continue;
        }
        afterCr = c == '\r';
        char put;
        if (c == '\r' || c == '\n') {
            put = '\n';
            length = 0;
        } else if (typedIntoText(c)) {
            put = static_cast<char>(c);
            longest = std::max(longest, ++length);
        } else {
            continue;  // what typing would not put into the text either
        }
        if (text.size() < room) text.push_back(put);
        else overflow = true;
    }
    if (overflow) sayPasteRefused(longest > static_cast<size_t>(buf.maxLineLength));
    else paste(text);
}

void Editor::sayPasteRefused(bool lineTooLong) {
    const std::string text =
        lineTooLong ? "Вставка не выполнена: в ней строка длиннее " +
                          std::to_string(buf.maxLineLength) + " символов"
                    : "Вставка не выполнена: в тексте не может быть больше " +
                          std::to_string(buf.maxLines) + " строк";
    win.messageBox(0, 0, cp(text.c_str()));
}

void Editor::paste(std::string_view text) {
    if (text.empty()) return;
    std::vector<std::string_view> pieces;
    for (size_t from = 0;;) {
        const size_t nl = text.find('\n', from);
        pieces.push_back(text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from));
        if (nl == std::string_view::npos) break;
        from = nl + 1;
    }
    const int32_t at = cursorLine();
    const std::string& line = buf.lines[static_cast<size_t>(at)];
    const size_t col = static_cast<size_t>(cursorCol);
    std::string before = line.substr(0, std::min(col, line.size()));
    before.resize(col, ' ');  // past the end of the line, as typing there pads it
    const std::string after = line.substr(std::min(col, line.size()));

    const size_t breaks = pieces.size() - 1;
    if (static_cast<size_t>(buf.lastLine()) + 1 + breaks > static_cast<size_t>(buf.maxLines)) {
        sayPasteRefused(false);
        return;
    }
    std::vector<std::string> made(pieces.begin(), pieces.end());
    made.front().insert(0, before);
    made.back() += after;
    for (const std::string& l : made)
        if (l.size() > static_cast<size_t>(buf.maxLineLength)) {
            sayPasteRefused(true);
            return;
        }

    // The block's marks after the cursor go with the text they stood at.
    const int firstLen = static_cast<int>(pieces.front().size());
    const int lastLen = static_cast<int>(pieces.back().size());
    const int32_t n = static_cast<int32_t>(breaks);
    auto follow = [&](int32_t& markLine, int& markCol, bool isStart) {
        if (markLine > at) {
            markLine += n;
        } else if (markLine == at && (isStart ? markCol >= cursorCol : markCol > cursorCol)) {
            markCol = n == 0 ? markCol + firstLen : markCol - cursorCol + lastLen;
            markLine += n;
        }
    };
    follow(block.startLine, block.startCol, true);
    follow(block.endLine, block.endCol, false);

    const int endCol = n == 0 ? cursorCol + firstLen : lastLen;
    // The pasted lines are new; the line pasted into is parted around them, each part still
    // of that line.
    std::vector<uint32_t> tags;
    if (const uint32_t t = buf.tag(at); t != 0) {
        tags.assign(made.size(), 0);
        tags.front() = n == 0 ? t : EditorBuffer::joinedTag(before, t, pieces.front(), 0);
        tags.back() = n == 0 ? t : EditorBuffer::joinedTag(pieces.back(), 0, after, t);
    }
    buf.replaceLines(at, 1, std::move(made), std::move(tags));
    modified = true;
    showPlace(at + n, endCol);
    redrawText();
}

}  // namespace korventa::ide
