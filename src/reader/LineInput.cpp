// Line input: the keyboard line with its echo and its reminder about the final dot, the line
// fetcher that chooses between the editor's text, the keyboard and consulted files, and the
// comment-line filter.
#include <chrono>
#include <thread>

#include "toplevel/Interpreter.h"

namespace korventa {

namespace {

const std::string kEndLine = "^^^^^^.";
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

void Interpreter::setCommentMarkers(char digit) {
    for (auto& b : commentSet) b = false;
    int d = (digit >= '0' && digit <= '7') ? digit - '0' : 0;
    commentSet[static_cast<uint8_t>('%')] = true;
    commentSet[static_cast<uint8_t>('&')] = !(d & 1);
    commentSet[static_cast<uint8_t>('@')] = !(d & 2);
    commentSet[static_cast<uint8_t>('$')] = !(d & 4);
}

std::string Interpreter::readKeyboardLine() {
    scr.flushSink();
    if (remindDot) {
        long start = hundredthsOfDay();
        while (!kbd.keyPressed()) {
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
    std::string line;
    while (static_cast<int>(line.size()) < kMaxLine) {
        uint8_t c = kbd.readKey();
        if (c == 0) {
            uint8_t scan = kbd.readKey();
            if (scan == platform::keyScan(kKeyF10)) {
                lineInputResult = 1;
                return kBreakLine;
            }
            continue;
        }
        if (c == 3) {
            lineInputResult = 2;
            return kBreakLine;
        }
        if (c == 13) {
            scr.write("\r\n");
            break;
        }
        if (c == 8) {
            if (!line.empty()) {
                scr.write("\b \b");
                line.pop_back();
            }
            continue;
        }
        if (keyboardAcceptable(c)) {
            scr.write(std::string_view(reinterpret_cast<const char*>(&c), 1));
            line.push_back(static_cast<char>(c));
        }
        scr.flushSink();
    }
    scr.flushSink();
    lineInputResult = 0;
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
    if (lineInputResult != 0) {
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
                if (lineInputResult != 0) break;
            } else if (!endOfText) {
                line = editor->lines[nextLineIndex];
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
            } else if (lv.ended) {
                line = kEndLine;
                readPastEnd = true;
                ++endLinesDelivered;
            } else {
                readFileLine(lv.file, line, lv.ended);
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
