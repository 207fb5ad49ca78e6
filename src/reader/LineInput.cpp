// Line input: the keyboard line with its echo and its reminder about the final dot, the line
// fetcher that chooses between the editor's text, the keyboard and consulted files, and the
// comment-line filter.
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "toplevel/Interpreter.h"

namespace korventa {

namespace {

const std::string kEndLine = "^^^^^^.";
// The keys that edit the line and recall earlier ones, by their scan codes.
constexpr uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanLeft = 0x4B, kScanRight = 0x4D,
                  kScanEnd = 0x4F, kScanDown = 0x50, kScanDel = 0x53;
// The keys that look back over the output above the prompt, a page of rows at a time.
constexpr uint8_t kScanPgUp = 0x49, kScanPgDn = 0x51;
constexpr int kLookBackPage = kConsoleRows - 2;
const std::string kBreakLine = "^^^^.";

// Hundredths of a second since midnight, the clock the reminder counts with.
long hundredthsOfDay() {
    using namespace std::chrono;
    auto now = system_clock::now().time_since_epoch();
    return static_cast<long>(duration_cast<milliseconds>(now).count() / 10 % 8640000);
}

bool blankLine(const std::string& s) {
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

}  // namespace

void reader::ReaderState::startRun(uint8_t markers) {
    endOfText = false;
    maxVars = 0;
    readPastEnd = false;
    pendingText.clear();
    pendingTextStart = 0;
    nextLineIndex = 0;
    inputLine.clear();
    inputPos = 1;
    curChar = ' ';
    lineInputResult = LineInputEnd::Enter;
    consultDepth = 0;
    firstLineTaken = true;
    keyboardQuery = false;
    fromEditor = true;
    setCommentMarkers(markers);
    remindDot = true;
}

void reader::ReaderState::setCommentMarkers(uint8_t markers) {
    for (auto& b : commentSet) b = false;
    const int d = markers;
    commentSet[static_cast<uint8_t>('%')] = true;
    commentSet[static_cast<uint8_t>('&')] = !(d & 1);
    commentSet[static_cast<uint8_t>('@')] = !(d & 2);
    commentSet[static_cast<uint8_t>('$')] = !(d & 4);
}

std::string Interpreter::readKeyboardLine() {
    scr.flushSink();
    if (remindDot) {
        long start = hundredthsOfDay();
        while (!carriedKey && !kbd.keyPressed()) {
            long elapsed = hundredthsOfDay() - start;
            if (elapsed < 0) elapsed += 8640000;
            if (elapsed > 500) {
                scr.write("\r\n");
                scr.write(cp("Не забыли ли Вы поставить точку в конце запроса?"));
                scr.write("\r\n\r\n");
                scr.flushSink();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The line is edited in place: typing and Backspace at its end echo exactly as a plain
    // console line does, so what goes to standard output under --run is the same; editing
    // inside it redraws the rest of the line behind the cursor.
    std::string line;
    size_t pos = 0;                                   // the cursor, as characters before it
    std::vector<std::string>& history = *queryHistory;
    size_t recalled = history.size();                 // history.size(): the line being typed
    std::string typed;                                // that line while earlier ones are shown
    const int width = scr.winRight() - scr.winLeft() + 1;
    auto back = [&](size_t n) {
        for (; n > 0; --n) {
            if (scr.whereX() > 1) scr.write("\b");
            else if (scr.whereY() > 1) scr.gotoXY(width, scr.whereY() - 1);  // up a wrapped row
        }
    };
    // Writes the line from the cursor on, blanks over `cleared` old characters after it, and
    // puts the cursor back.
    auto redrawTail = [&](size_t cleared) {
        scr.write(std::string_view(line).substr(pos));
        scr.write(std::string(cleared, ' '));
        back(line.size() - pos + cleared);
    };
    auto replaceLine = [&](const std::string& with) {
        back(pos);
        const size_t old = line.size();
        line = with.substr(0, static_cast<size_t>(kMaxLine) - 1);
        pos = 0;
        redrawTail(old > line.size() ? old - line.size() : 0);
        scr.write(line);
        pos = line.size();
    };
    int lookedBack = 0;  // rows of output looked back over; any key but these brings it back
    while (static_cast<int>(line.size()) < kMaxLine) {
        scr.flushSink();
        uint8_t c = carriedKey ? std::exchange(carriedKey, uint8_t{0}) : kbd.readKey();
        if (c == 0) {
            const uint8_t scan = kbd.readKey();
            if (scan == kScanPgUp || scan == kScanPgDn) {
                const int page = scan == kScanPgUp ? kLookBackPage : -kLookBackPage;
                lookedBack = scr.lookBack(lookedBack + page);
                continue;
            }
            if (lookedBack != 0) lookedBack = scr.lookBack(0);
            if (scan == platform::keyScan(kKeyF7)) {
                showSearchTree(false);  // the last query's tree; the line stays as typed
                continue;
            }
            if (scan == platform::keyScan(kKeyF10)) {
                lineInputResult = LineInputEnd::F10;
                return kBreakLine;
            }
            switch (scan) {
            case kScanLeft:
                if (pos > 0) back(1), --pos;
                break;
            case kScanRight:
                if (pos < line.size()) scr.write(std::string_view(line).substr(pos++, 1));
                break;
            case kScanHome:
                back(pos);
                pos = 0;
                break;
            case kScanEnd:
                scr.write(std::string_view(line).substr(pos));
                pos = line.size();
                break;
            case kScanDel:
                if (pos < line.size()) {
                    line.erase(pos, 1);
                    redrawTail(1);
                }
                break;
            case kScanUp:
                if (recalled > 0) {
                    if (recalled == history.size()) typed = line;
                    replaceLine(history[--recalled]);
                }
                break;
            case kScanDown:
                if (recalled < history.size()) {
                    ++recalled;
                    replaceLine(recalled == history.size() ? typed : history[recalled]);
                }
                break;
            default: break;  // other extended keys mean nothing here
            }
            continue;
        }
        if (lookedBack != 0) lookedBack = scr.lookBack(0);
        if (c == 3) {
            lineInputResult = LineInputEnd::CtrlC;
            return kBreakLine;
        }
        if (c == 13) {
            scr.write(std::string_view(line).substr(pos));  // the next output goes below it all
            scr.write("\r\n");
            break;
        }
        if (c == 8) {
            if (pos == 0) continue;
            if (pos == line.size() && scr.whereX() > 1) {
                scr.write("\b \b");
                line.pop_back();
                --pos;
            } else {
                back(1);
                line.erase(--pos, 1);
                redrawTail(1);
            }
            continue;
        }
        if (keyboardAcceptable(c)) {
            line.insert(pos, 1, static_cast<char>(c));
            scr.write(std::string_view(reinterpret_cast<const char*>(&c), 1));
            ++pos;
            if (pos < line.size()) redrawTail(0);
        }
    }
    if (static_cast<int>(line.size()) >= kMaxLine) scr.write(std::string_view(line).substr(pos));
    scr.flushSink();
    lineInputResult = LineInputEnd::Enter;
    // Each line delivered is kept for Up and Down, once when typed twice in a row.
    if (!line.empty() && (history.empty() || history.back() != line)) {
        history.push_back(line);
        if (history.size() > kMaxQueryHistory) history.erase(history.begin());
    }
    return line;
}

bool Interpreter::readFileLine(std::FILE* f, std::string& line, bool& ended) {
    line.clear();
    int c;
    bool any = false;
    size_t read = 0;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        // A file may never end a line (a device, say): F10 and Ctrl-C must still reach it.
        if ((++read & 0xFFF) == 0 && pollStops()) break;
        if (c == '\r') {
            int d = std::fgetc(f);
            if (d != '\n' && d != EOF) std::ungetc(d, f);
            break;
        }
        if (c == '\n') break;
        if (c == 0x1A) {  // Ctrl-Z ends a text file
            while (std::fgetc(f) != EOF) {
            }
            break;
        }
        if (static_cast<int>(line.size()) < kMaxLine) line.push_back(static_cast<char>(c));
    }
    int d = std::fgetc(f);
    if (d == EOF) {
        ended = true;
    } else {
        std::ungetc(d, f);
    }
    return any;
}

void Interpreter::installLine(std::string line) {
    if (static_cast<int>(line.size()) > kMaxLine) line.resize(kMaxLine);
    if (static_cast<int>(line.size()) < kMaxLine) line.push_back(' ');
    inputLine = std::move(line);
    inputPos = 1;
    curChar = static_cast<uint8_t>(inputLine[0]);
    lineEndFlag = inputLine.size() == 1;
}

void Interpreter::nextLine() {
    if (lineInputResult != LineInputEnd::Enter) {
        installLine(" ");
        return;
    }
    std::string line;
    for (;;) {
        if (consultDepth == 0) {
            if (!firstLineTaken) {
                line = clauseFirstLine;
                firstLineTaken = true;
            } else if (!fromEditor) {
                line = readKeyboardLine();
                if (lineInputResult != LineInputEnd::Enter) break;
            } else if (!endOfText) {
                line = editor->line(nextLineIndex);
                ++nextLineIndex;
                if (nextLineIndex > editor->lastLine()) endOfText = true;
            } else {
                line = kEndLine;
                readPastEnd = true;
                ++endLinesDelivered;
            }
            if (line.empty() || blankLine(line) || commentSet[static_cast<uint8_t>(line[0])] ||
                line == "?-")
                continue;
            if (line[0] == '&' || line[0] == '@' || line[0] == '$') line[0] = ' ';
        } else {
            ConsultLevel& lv = levels[consultDepth];
            if (!lv.firstDelivered) {
                line = lv.pendingFirst;
                lv.firstDelivered = true;
                lv.lineNumber = lv.pendingFirstLine;
            } else if (lv.ended) {
                line = kEndLine;
                readPastEnd = true;
                ++endLinesDelivered;
            } else {
                readFileLine(lv.file, line, lv.ended);
                lv.lineNumber = lv.linesRead++;
            }
            if (line.empty() || blankLine(line) ||
                fileCommentSet[static_cast<uint8_t>(line[0])])
                continue;
        }
        break;
    }
    currentLineText = line;
    installLine(std::move(line));
}

}  // namespace korventa
