// The help viewer: hypertext topics from "korv.hlp" in a framed window over the current screen,
// with highlighted links, pages chained by PgUp and PgDn, the index lookup of the word under the
// editor's cursor and the history of the topics visited. The editor calls it for F1, Ctrl-F1 and
// Alt-F1, the main menu for Подсказка.
//
// The file is looked for once, on the first request, and then stays open until the program
// ends; the history lives as long as the viewer, so Alt-F1 in the editor comes back to the
// topic left with Esc. The viewer draws straight into the screen's cells and puts the screen,
// the cursor and its shape back exactly as they were when it closes.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ide/HelpFile.h"
#include "platform/Keyboard.h"
#include "screen/Screen.h"
#include "screen/Windows.h"

namespace korventa::ide {

// What a request shows: the contents topic, the topic of the word under the editor's cursor,
// or the topic visited last (the contents when there is none).
enum class HelpMode : uint8_t { Contents = 0, Context = 1, Previous = 2 };

constexpr const char* kHelpFileName = "korv.hlp";
constexpr int kHelpHistoryMax = 100;  // a push onto a full history first drops the older half

// The places "korv.hlp" is looked for, in order: the current directory, the directory of the
// executable (a build tree), <prefix>/share/korventa beside it (an installed program), and the
// data directory the program was built for. Each is a path to try, UTF-8.
std::vector<std::string> helpFileCandidates();
// The first candidate that exists, or the name alone (which then fails to open).
std::string locateHelpFile();

// The messages of the help commands, in CP866.
std::string helpMissingMessage();  // "Нет файла korv.hlp"
std::string helpInvalidMessage();  // "Некорректный Help файл "

class HelpViewer {
public:
    HelpViewer(screen::Screen& screen, platform::Keyboard& keyboard, screen::Windows& windows);
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // F1, Ctrl-F1, Alt-F1 and the menu's Подсказка: on the first request the file is looked for
    // and opened; then, if help is available, the viewer runs until Esc. False when help is not
    // available: the main menu then shows helpMissingMessage(), the editor keys do nothing more.
    bool request(HelpMode mode);

    // Opens the file at `path` (UTF-8) once: reads and checks the header and the topic table.
    // A file that cannot be opened leaves help unavailable without a word; one whose header or
    // table is wrong shows helpInvalidMessage() and leaves it unavailable as well.
    bool openHelpFile(const std::string& path);

    // Runs the viewer until Esc, starting at the topic the mode names. Does nothing while help is
    // not available.
    void showHelp(HelpMode mode);
    // The same, starting at the index topic of a word (the editor may form the word itself).
    void showHelpFor(std::string_view word);

    bool tried() const { return helpTried_; }
    bool available() const { return helpAvailable_; }
    const HelpHeader& header() const { return header_; }
    int currentTopic() const { return currentTopic_; }
    const std::vector<uint16_t>& history() const { return history_; }
    // The topic of a word as Ctrl-F1 finds it: its index entry, else the missing-word topic.
    uint16_t topicForWord(std::string_view word);
    // The bytes of topic k, or nothing when the table or the file does not hold it whole.
    std::optional<std::string> readTopic(int k);

    // The word Ctrl-F1 looks up, from the screen cell at (row, col) and its row: the word under
    // or just left of the cell, underscores left out; empty when there is none.
    static std::string contextWord(const screen::Screen& screen, int row, int col);
    static bool isDelimiter(uint8_t ch);

private:
    struct ScreenSave {
        std::array<screen::Cell, screen::kCols * screen::kRows> cells;
        screen::CursorState cursor;
    };
    enum class Step { Stay, Show, Leave, LeaveNoPush };

    void runViewer(uint16_t firstTopic);
    void drawFrame();
    void drawKeyLine();
    void drawPage();
    void paintLink(int index, bool selected);
    Step handleKey(uint8_t code);
    void selectLink(int index);
    int verticalSearch(bool down) const;
    int horizontalSearch(bool right) const;
    void push(uint16_t topic);
    std::optional<uint16_t> pop();
    uint8_t readCode();
    bool readAt(uint64_t offset, void* out, size_t size);

    screen::Screen& scr_;
    platform::Keyboard& kbd_;
    screen::Windows& win_;

    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;  // open from the first success to the end
    uint64_t fileSize_ = 0;
    bool helpTried_ = false;
    bool helpAvailable_ = false;
    HelpHeader header_;
    std::vector<uint32_t> topicTable_;  // entry k - 1 is the offset of topic k
    int left_ = 0, top_ = 0;            // first column and row of the text area

    uint16_t currentTopic_ = 0;
    HelpPage page_;        // the topic shown, laid out, with its links
    int selectedLink_ = 0;  // index into page_.links, from 0
    std::vector<uint16_t> history_;
};

}  // namespace korventa::ide
