// The program editor: the text's companions (file name, modified mark, line comments, the last
// deleted line), the view on it (window geometry, cursor, scrolling), the display form of lines
// with TABs, the keys of the editor and the drawing of its window, status and scroll bars, its
// rows coloured and the marked block shown. The text itself is the EditorBuffer that every run
// of the interpreter reads.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ide/Blocks.h"
#include "ide/EditHistory.h"
#include "ide/EditorBuffer.h"
#include "platform/Devices.h"
#include "platform/FileNames.h"
#include "platform/Keyboard.h"
#include "platform/ProgramFile.h"
#include "screen/Screen.h"
#include "screen/Windows.h"

namespace korventa::ide {

// ---- the display form of a line ---------------------------------------------------------------

constexpr int kTabStop = 8;
// Only this many TABs of a line are expanded; later ones take one column each.
constexpr int kMaxExpandedTabs = 32;

// The line with every TAB followed by blanks up to the next tab stop (the TAB itself stays, and
// is shown by its glyph).
std::string expandTabs(std::string_view line);
// The 1-based display column of the cursor standing before character `cursorCol`; beyond the
// end of the line each missing character counts one column.
int displayColumn(int cursorCol, std::string_view line);
// Its inverse: the number of characters whose display covers the first `column` columns, the
// surplus columns added beyond the end. Moving up or down keeps rawIndex(displayColumn) - 1.
int rawIndex(int column, std::string_view line);
// Letters, digits and underscore, Latin and Cyrillic: what word movement steps over.
bool isNameChar(uint8_t c);

// ---- what the editor asks of the environment around it ----------------------------------------

enum class HelpRequest { Index, WordAtCursor, PreviousTopic };
enum class SearchRequest { Find, Replace, FindNext, GoToLine };
class Editor;
// What became of a load that the environment was asked to take as an exercise's.
enum class ExerciseLoad {
    NotExercise,  // the file is a program (or an exercise that cannot be used): loaded as text
    Loaded,       // the exercise is open, its student's program in the editor
    Failed,       // its program could not be loaded, as its message said
};

class EditorHost {
public:
    virtual ~EditorHost() = default;
    // Alt-X: true when the program is to end now.
    virtual bool quitProgram() = 0;
    // Alt-F5: the last run's screen until a key.
    virtual void showUserScreen() = 0;
    // `word`: for WordAtCursor, the word the editor found at its cursor.
    virtual void help(HelpRequest request, const std::string& word) = 0;
    virtual void search(SearchRequest request) = 0;
    // A load of the file the editor's name now names, before it is read: the environment opens
    // an exercise here and loads its program instead.
    virtual ExerciseLoad openExercise(Editor&) { return ExerciseLoad::NotExercise; }
};

// The options a run and the editor read; the options dialog sets them.
struct Options {
    bool findAllSolutions = false;
    bool smoothScrolling = true;
    bool highlighting = true;
    // The large memory model for the runs (KORVENTA_MEMORY_MODEL=large at start).
    bool largeMemory = false;
    // The switched-on comment markers: 1 for "&", 2 for "@", 4 for "$".
    int commentMarkers = 0;
    // The program check before each run, and near names in the report of error 115.
    bool warnings = true;
};

// How the editor's key loop ended.
enum class EditorExit {
    Menu,  // Esc: the main menu
    Run,   // F9: run the program
    Check, // F8: check the program against the open exercise
    Quit,  // Alt-X, answered: the program ends
};

class Editor {
public:
    // Line comments kept from a file.
    static constexpr size_t kMaxComments = platform::kMaxLineComments;

    Editor(screen::Screen& screen, platform::Keyboard& keyboard, screen::Windows& windows,
           EditorBuffer& buffer);

    EditorBuffer& buf;
    Options options;
    EditorHost* host = nullptr;

    // ---- the text's companions --------------------------------------------------------------
    // The name shown in the title and in dialogs, upper-cased as the user always saw it.
    std::string fileName = "NONAME.PRO";
    // The name as the user typed it (or as the disk spells it, when picked from the list):
    // what the file is opened and created by.
    std::string diskName = "NONAME.PRO";
    platform::FileForm fileForm;  // how the file was written: a save writes it back the same way
    // The file as it was when the text was loaded from it or last saved to it: a save that
    // finds it otherwise asks first, as another program (or environment) has written it since.
    platform::FileStamp diskStamp;
    // The copy an earlier end of the program kept of this text (full path), when the user chose
    // to open it at start: the first save of the text removes it.
    std::string keptCopy;
    bool modified = false;
    std::string lastDeletedLine;
    uint32_t lastDeletedTag = 0;  // and the kept line it came from (EditorBuffer::tags)
    std::vector<platform::LineComment> comments;
    bool commentPane = false;  // on after the first load of a file with comments; stays on
    TextBlock block;           // follows the edits; a load starts without one
    // What the last search found, shown over everything until the next key: line -1 for
    // nothing, else characters from..to - 1 of that line.
    struct Found { int32_t line = -1; int from = 0, to = 0; };
    Found found;
    Bookmarks bookmarks;
    // Undo and redo: every command's change of the text, since the text was loaded.
    EditHistory history;

    // ---- the view ---------------------------------------------------------------------------
    // The text area starts at column `left`, row `top`, and shows width + 1 columns and
    // height + 1 rows; `height` is 7 less while the comment pane is shown.
    int left = 2, top = 2, width = 77, height = 21;
    int openHeight = 21;  // the height asked for, before the pane takes its rows
    int32_t topLine = 0;
    int cursorRow = 0;
    int cursorCol = 0;
    int hScroll = 0;
    bool insertMode = true;
    bool editorOpen = false;

    int32_t cursorLine() const { return topLine + cursorRow; }
    const std::string& currentLine() const { return buf.lines[cursorLine()]; }

    // Opens the window and, unless the name is "NONAME.PRO", loads the file; then editLoop.
    EditorExit openEditor(const std::string& name, int maxLineLength, int left, int top,
                          int width, int height);
    // Reads and acts on keys until one leaves the editor.
    EditorExit editLoop();
    // One key, as the loop acts on it; returns true when the key leaves the editor.
    bool handleKey(platform::KeyCode key, EditorExit& exit);
    EditView view() const { return {topLine, cursorRow, cursorCol, hScroll}; }

    // The window: saved area, frame(s) and decorations; reopening puts back what lay beneath
    // first, so that the window gains the comment pane when it has come on.
    void openWindow();
    void closeWindow();
    void reopenWindow() { closeWindow(); openWindow(); }

    // ---- drawing ----------------------------------------------------------------------------
    void drawDecorations();
    void showStatus();
    void drawRow(int row);
    void redrawText();
    void resetView();  // cursor to line 0, column 0, nothing scrolled
    // Puts the cursor before character `column` of `line` (both limited to the text), the
    // window moved as little as it takes to show them; for the place of a run's error.
    void showPlace(int32_t line, int column);

    // Ctrl-F1's word: the word under the cursor or just left of it, without its underscores;
    // empty when there is none.
    std::string contextWord() const;

    // A new name from the user: shown upper-cased, used as typed.
    void setFileName(const std::string& typed);
    void setNames(const std::string& shown, const std::string& disk);
    // Replaces the text (a load): the view starts afresh.
    void setText(platform::ProgramText text, const platform::FileForm& form);

    // The text and its comments as a program file's CP866 text.
    platform::ProgramText programText() const;

    // Tells the user that the text has no room for more lines (for a block: for the block's).
    void sayTextFull(bool forBlock);

    // ---- the editing commands, as the keys call them (public for tests) ----------------------
    void typeChar(uint8_t c);
    void enter();
    void insertLineAbove();  // Ctrl-Enter, Ctrl-J
    void backspace();
    void del();
    void deleteToLineStart();  // Ctrl-Backspace
    void deleteToLineEnd();    // Ctrl-E
    void deleteLine();         // Ctrl-Y
    void restoreDeletedLine(); // Ctrl-Q L
    void up();
    void down();
    void left1();
    void right1();
    void home();
    void end();
    void pageUp();
    void pageDown();
    void textStart();  // Ctrl-PgUp
    void textEnd();    // Ctrl-PgDn
    void wordLeft();
    void wordRight();
    void toggleInsert();
    // Ctrl-Z and Ctrl-U (or Ctrl-Shift-Z), and the menu's items: the text as it was before the
    // last change, or again as it was after it; the cursor where the change was.
    void undo();
    void redo();
    // A paste: the text inserted at the cursor as it is, without indentation; '\n' breaks a
    // line. A paste that would make a line longer than the limit, or the text longer than its
    // room, is refused as a whole and the user told why.
    void paste(std::string_view text);

    screen::Screen& scr;
    platform::Keyboard& kbd;
    screen::Windows& win;

private:
    bool actOnKey(platform::KeyCode key, EditorExit& exit, EditKind& kind);
    // Records what the last command changed as a step of the history.
    void recordChanges(EditKind kind);
    void stepHistory(bool back);
    // Reads the keys of a paste up to its end and pastes their text.
    void pasteFromKeys();
    void sayPasteRefused(bool lineTooLong);
    // A new line is made only within the text's room (buf.maxLines); a command that cannot make
    // its line does nothing but mark the text modified, and says why.
    bool canMakeLine();
    bool onNameChar() const;
    void scrollRightIfNeeded();
    void bell() { scr.writeChar(7); }
    void placeCursor();
    void drawTitleRow();
    void drawCommentPane();

    std::unique_ptr<screen::WindowSave> windowSave_;
    std::vector<uint8_t> rowAttrs_;  // drawRow's scratch: one attribute per character
};

}  // namespace korventa::ide
