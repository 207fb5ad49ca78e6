// The help viewer: finding and opening the help file, drawing a topic with its links, the keys,
// the two link searches, the history and the context word.
#include "ide/Help.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/Cp866.h"
#include "platform/FileNames.h"

namespace korventa::ide {

namespace {

using screen::kCols;
using screen::kRows;

// Key codes as the viewer sees them: the character, or the scan code of an extended key, so an
// ordinary key whose character has that code acts the same (";" is F1).
constexpr uint8_t kEsc = 27, kEnter = 13, kF1 = 0x3B, kAltF1 = 0x68, kPgUp = 0x49,
                  kPgDn = 0x51, kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;

// The double-lined frame of code page 866.
constexpr uint8_t kTopLeft = 0xC9, kHorizontal = 0xCD, kTopRight = 0xBB, kVertical = 0xBA,
                  kBottomLeft = 0xC8, kBottomRight = 0xBC;

constexpr int kKeyRow = 25;
// The key line: each key name (in the link colour) with its description (in the text colour),
// at the columns the line has always had.
struct KeyLinePart {
    int col;
    const char* utf8;
    bool isKey;
};
const KeyLinePart kKeyLine[] = {
    {1, "F1", true},          {3, "-Индекс     ", false},
    {15, " ↑↓→←", true},      {20, "-Выбрать    ", false},
    {32, " ←┘", true},        {35, "-Перейти     ", false},
    {48, " Alt-F1", true},    {55, "-Предыдущий ", false},
    {67, " Esc", true},       {71, "-Выход      ", false},
};

std::string cp(std::string_view utf8) { return platform::utf8ToCp866(utf8); }

// The data directory the program was built for, when the build names one.
#ifdef KORVENTA_HELP_DIR
constexpr const char* kBuiltHelpDir = KORVENTA_HELP_DIR;
#else
constexpr const char* kBuiltHelpDir = "";
#endif

std::filesystem::path executableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

}  // namespace

std::string helpMissingMessage() { return cp("Нет файла korv.hlp"); }
std::string helpInvalidMessage() { return cp("Некорректный Help файл "); }

std::vector<std::string> helpFileCandidates() {
    std::vector<std::string> out;
    // The current directory first, without regard to letter case, like every file the user names.
    out.push_back(platform::resolveFileName(kHelpFileName).path);
    auto exeDir = executableDir();
    if (!exeDir.empty()) {
        out.push_back((exeDir / kHelpFileName).string());
        out.push_back((exeDir.parent_path() / "share" / "korventa" / kHelpFileName).string());
    }
    if (*kBuiltHelpDir) out.push_back((std::filesystem::path(kBuiltHelpDir) / kHelpFileName).string());
    return out;
}

std::string locateHelpFile() {
    for (const std::string& p : helpFileCandidates()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return kHelpFileName;
}

HelpViewer::HelpViewer(screen::Screen& screen, platform::Keyboard& keyboard,
                       screen::Windows& windows)
    : scr_(screen), kbd_(keyboard), win_(windows) {}

HelpViewer::~HelpViewer() = default;

// ---- the file ----------------------------------------------------------------------------------

bool HelpViewer::readAt(uint64_t offset, void* out, size_t size) {
    if (!file_ || offset > fileSize_ || size > fileSize_ - offset) return false;
    if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, size, file_.get()) == size;
}

bool HelpViewer::request(HelpMode mode) {
    if (!helpTried_) openHelpFile(locateHelpFile());
    if (!helpAvailable_) return false;
    showHelp(mode);
    return true;
}

bool HelpViewer::openHelpFile(const std::string& path) {
    helpTried_ = true;
    helpAvailable_ = false;
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) return false;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    fileSize_ = ec ? 0 : size;

    uint8_t raw[kHelpHeaderSize];
    bool ok = readAt(0, raw, sizeof raw);
    if (ok) {
        header_ = HelpHeader::decode(raw);
        // Beyond the header's own checks, the table must be whole entries, fit the viewer's
        // table, and lie with the index inside the file: a file that does not is refused here
        // rather than trusted later.
        ok = header_.valid() && header_.tableSize % 4 == 0 && header_.tableSize >= 8 &&
             header_.tableSize <= 4u * kHelpMaxTableEntries &&
             uint64_t(header_.indexOffset()) + header_.indexSize <= fileSize_;
    }
    if (ok) {
        std::vector<uint8_t> table(header_.tableSize);
        ok = readAt(kHelpHeaderSize, table.data(), table.size());
        topicTable_.clear();
        for (size_t i = 0; ok && i < table.size(); i += 4) topicTable_.push_back(readLe32(&table[i]));
    }
    if (!ok) {
        file_.reset();
        win_.messageBox(0, 0, helpInvalidMessage());
        return false;
    }
    left_ = (kCols - header_.width) / 2 + 1;
    top_ = (kRows - header_.height) / 2 + 1;
    helpAvailable_ = true;
    return true;
}

std::optional<std::string> HelpViewer::readTopic(int k) {
    if (!helpAvailable_ || k < 1 || k + 1 > static_cast<int>(topicTable_.size())) return std::nullopt;
    uint32_t from = topicTable_[k - 1], to = topicTable_[k];
    if (to < from || to - from < kHelpTopicPrefix || to - from > kHelpMaxTopicBytes)
        return std::nullopt;
    std::string bytes(to - from, '\0');
    if (!readAt(from, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

uint16_t HelpViewer::topicForWord(std::string_view word) {
    if (!helpAvailable_ || !header_.hasIndex || word.empty()) return header_.missingTopic;
    uint64_t offset = header_.indexOffset();
    uint64_t want = uint64_t(header_.indexBlocks()) * kHelpIndexBlock;
    // The last block may be cut short by the end of the file; what is there is searched.
    size_t size = static_cast<size_t>(std::min<uint64_t>(want, fileSize_ - std::min(fileSize_, offset)));
    std::string index(size, '\0');
    if (!readAt(offset, index.data(), size)) return header_.missingTopic;
    return findHelpIndexEntry(index, word).value_or(header_.missingTopic);
}

// ---- the context word --------------------------------------------------------------------------

bool HelpViewer::isDelimiter(uint8_t c) {
    return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x5E) ||
           c == 0x60 || (c >= 0x7B && c <= 0x7E);
}

std::string HelpViewer::contextWord(const screen::Screen& s, int row, int col) {
    // The editor's text ends at column 79; column 80 is its frame.
    constexpr int kLastWordCol = 79;
    if (row < 1 || row > kRows || col < 1 || col > kCols) return {};
    auto at = [&](int c) { return screen::cellChar(s.cell(row, c)); };
    int c = col;
    if (isDelimiter(at(c))) {
        // The cursor may stand just after a word.
        if (c <= 2 || isDelimiter(at(c - 1))) return {};
        --c;
    }
    while (c > 1 && !isDelimiter(at(c - 1))) --c;
    std::string word;
    for (; c <= kLastWordCol && !isDelimiter(at(c)); ++c)
        if (at(c) != '_') word += static_cast<char>(at(c));
    return word;
}

// ---- history -----------------------------------------------------------------------------------

void HelpViewer::push(uint16_t topic) {
    if (history_.size() >= kHelpHistoryMax)
        history_.erase(history_.begin(), history_.begin() + kHelpHistoryMax / 2);
    history_.push_back(topic);
}

std::optional<uint16_t> HelpViewer::pop() {
    if (history_.empty()) return std::nullopt;
    uint16_t t = history_.back();
    history_.pop_back();
    return t;
}

// ---- the viewer --------------------------------------------------------------------------------

void HelpViewer::showHelp(HelpMode mode) {
    if (!helpAvailable_) return;
    switch (mode) {
    case HelpMode::Contents: runViewer(header_.contentsTopic); break;
    case HelpMode::Context:
        runViewer(topicForWord(contextWord(scr_, scr_.cursorRow(), scr_.cursorCol())));
        break;
    case HelpMode::Previous: runViewer(pop().value_or(header_.contentsTopic)); break;
    }
}

void HelpViewer::showHelpFor(std::string_view word) {
    if (helpAvailable_) runViewer(topicForWord(word));
}

void HelpViewer::runViewer(uint16_t firstTopic) {
    auto saved = std::make_unique<ScreenSave>();
    scr_.copyToBuffer(0, saved->cells.data(), static_cast<int>(saved->cells.size()));
    saved->cursor = scr_.getCursorState();
    scr_.hiddenCursor();

    currentTopic_ = firstTopic;
    Step step = Step::Show;
    while (step == Step::Show) {
        auto bytes = readTopic(currentTopic_);
        std::optional<HelpPage> page;
        if (bytes) page = decodeHelpTopic(*bytes, header_.width, header_.height);
        if (!page) {
            step = Step::LeaveNoPush;
            break;
        }
        page_ = std::move(*page);
        drawFrame();
        drawKeyLine();
        drawPage();
        selectedLink_ = 0;
        do step = handleKey(readCode());
        while (step == Step::Stay);
    }

    scr_.copyFromBuffer(saved->cells.data(), 0, static_cast<int>(saved->cells.size()));
    scr_.setCursorState(saved->cursor);
    if (step == Step::Leave) push(currentTopic_);
}

uint8_t HelpViewer::readCode() {
    uint8_t c = kbd_.readKey();
    return c != 0 ? c : kbd_.readKey();
}

void HelpViewer::drawFrame() {
    const int w = header_.width, h = header_.height;
    const uint8_t text = header_.textAttr();
    const int x1 = left_ - 2, x2 = left_ + w + 1, y1 = top_ - 1, y2 = top_ + h;
    for (int r = y1 + 1; r < y2; ++r) {
        scr_.setCell(r, x1, screen::makeCell(kVertical, text));
        scr_.fillAt(w + 2, ' ', r, x1 + 1, text);
        scr_.setCell(r, x2, screen::makeCell(kVertical, text));
    }
    for (int r : {y1, y2}) {
        scr_.setCell(r, x1, screen::makeCell(r == y1 ? kTopLeft : kBottomLeft, text));
        scr_.fillAt(w + 2, kHorizontal, r, x1 + 1, text);
        scr_.setCell(r, x2, screen::makeCell(r == y1 ? kTopRight : kBottomRight, text));
    }
    scr_.writeAt("Help", y1, x1 + w / 2 - 2, header_.linkAttr());
}

void HelpViewer::drawKeyLine() {
    for (const KeyLinePart& p : kKeyLine)
        scr_.writeAt(cp(p.utf8), kKeyRow, p.col, p.isKey ? header_.linkAttr() : header_.textAttr());
}

void HelpViewer::drawPage() {
    const int w = header_.width;
    for (size_t i = 0; i < page_.cells.size(); ++i) {
        int16_t link = page_.linkOfCell[i];
        uint8_t attr = link < 0 ? header_.textAttr()
                     : link == 0 ? header_.selectedAttr()
                                 : header_.linkAttr();
        scr_.setCell(top_ + static_cast<int>(i) / w, left_ + static_cast<int>(i) % w,
                     screen::makeCell(static_cast<uint8_t>(page_.cells[i]), attr));
    }
    const int lastCol = left_ + w - 1, bottom = top_ + header_.height;
    if (page_.prevTopic && page_.nextTopic)
        scr_.writeAt("PgUp/PgDn", bottom, lastCol - 9, header_.textAttr());
    else if (page_.prevTopic || page_.nextTopic)
        scr_.writeAt(page_.prevTopic ? "PgUp" : "PgDn", bottom, lastCol - 4, header_.textAttr());
}

void HelpViewer::paintLink(int index, bool selected) {
    const HelpLink& l = page_.links[index];
    const int w = header_.width;
    uint8_t attr = selected ? header_.selectedAttr() : header_.linkAttr();
    for (int cell = l.startRow * w + l.startCol; cell <= l.endRow * w + l.endCol; ++cell)
        scr_.setAttrAt(1, top_ + cell / w, left_ + cell % w, attr);
}

void HelpViewer::selectLink(int index) {
    if (index < 0 || index == selectedLink_) return;
    paintLink(selectedLink_, false);
    selectedLink_ = index;
    paintLink(selectedLink_, true);
}

HelpViewer::Step HelpViewer::handleKey(uint8_t code) {
    const auto& links = page_.links;
    const int n = static_cast<int>(links.size());
    switch (code) {
    case kEsc: return Step::Leave;
    case kF1:
        push(currentTopic_);
        currentTopic_ = 1;
        return Step::Show;
    case kAltF1:
        if (auto t = pop()) {
            currentTopic_ = *t;
            return Step::Show;
        }
        return Step::Stay;
    case kEnter:
        if (n == 0) return Step::Stay;
        push(currentTopic_);
        currentTopic_ = links[selectedLink_].target;
        return Step::Show;
    case kPgUp:
    case kPgDn: {
        uint16_t t = code == kPgUp ? page_.prevTopic : page_.nextTopic;
        if (t == 0) return Step::Stay;
        currentTopic_ = t;
        return Step::Show;
    }
    case kRight:
        if (n == 0) return Step::Stay;
        if (selectedLink_ + 1 < n && links[selectedLink_ + 1].startRow == links[selectedLink_].endRow)
            selectLink(selectedLink_ + 1);
        else
            selectLink(horizontalSearch(true));
        return Step::Stay;
    case kLeft:
        if (n == 0) return Step::Stay;
        if (selectedLink_ > 0 && links[selectedLink_ - 1].endRow == links[selectedLink_].startRow)
            selectLink(selectedLink_ - 1);
        else
            selectLink(horizontalSearch(false));
        return Step::Stay;
    case kDown:
    case kUp:
        if (n >= 2) selectLink(verticalSearch(code == kDown));
        return Step::Stay;
    default: return Step::Stay;
    }
}

// Down: the nearest link on the first row below the selected link's end that holds one, going
// round from the last link to the first; Up likewise above its start. Among the links of that
// row the one whose start column is nearest the selected one's wins, scanning while they get
// strictly nearer.
int HelpViewer::verticalSearch(bool down) const {
    const auto& links = page_.links;
    const int n = static_cast<int>(links.size());
    const HelpLink& sel = links[selectedLink_];
    const int refRow = down ? sel.endRow : sel.startRow;
    const int step = down ? 1 : n - 1;
    int candidate = -1;
    for (int i = (selectedLink_ + step) % n; i != selectedLink_; i = (i + step) % n) {
        if (candidate < 0) {
            if (links[i].startRow != refRow) candidate = i;
            continue;
        }
        if (links[i].startRow != links[candidate].startRow ||
            std::abs(links[i].startCol - sel.startCol) >= std::abs(links[candidate].startCol - sel.startCol))
            break;
        candidate = i;
    }
    return candidate;
}

// Right: among the links starting right of the selected one's start column, the one whose start
// row is nearest the selected one's end row; of two equally near, the lower one. Left mirrors
// it with end rows against the start row, scanning from the last link, preferring the upper.
int HelpViewer::horizontalSearch(bool right) const {
    const auto& links = page_.links;
    const int n = static_cast<int>(links.size());
    const HelpLink& sel = links[selectedLink_];
    auto distance = [&](const HelpLink& l) {
        return right ? std::abs(l.startRow - sel.endRow) : std::abs(l.endRow - sel.startRow);
    };
    auto row = [&](const HelpLink& l) { return right ? l.startRow : l.endRow; };
    int candidate = -1;
    for (int k = 0; k < n; ++k) {
        int i = right ? k : n - 1 - k;
        const HelpLink& l = links[i];
        if (right ? l.startCol <= sel.startCol : l.startCol >= sel.startCol) continue;
        if (candidate < 0) {
            candidate = i;
            continue;
        }
        int d = distance(l), best = distance(links[candidate]);
        if (d < best) {
            candidate = i;
        } else if (d == best && (right ? row(l) > row(links[candidate]) : row(l) < row(links[candidate]))) {
            candidate = i;
            break;
        }
    }
    return candidate;
}

}  // namespace korventa::ide
