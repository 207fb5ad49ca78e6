#include "platform/ProgramFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/Cp866.h"

namespace korventa::platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// How long one wait for a slow pipe lasts before the reader asks whether to stop.
constexpr int kWaitMs = 100;

// Reads characters from..to (1-based, inclusive, clipped to the line) as a whole decimal
// integer; false when they are empty or hold anything but digits.
bool wholeNumber(const std::string& line, size_t from, size_t to, int32_t& value) {
    if (from > line.size()) return false;
    if (to > line.size()) to = line.size();
    if (to < from) return false;
    int64_t v = 0;
    for (size_t i = from - 1; i < to; ++i) {
        unsigned char c = line[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > INT32_MAX) return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

// One UTF-8 sequence at i: its length with the code point, 0 when it is no valid UTF-8, -1
// when the text ends inside it.
int sequenceAt(std::string_view s, size_t i, char32_t& cp) {
    const unsigned char c = s[i];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    int need;
    if (c >= 0xC2 && c <= 0xDF) { need = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { need = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { need = 3; cp = c & 0x07; }
    else return 0;
    for (int k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return -1;
        const unsigned char t = s[i + k];
        if ((t & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((need == 2 && cp < 0x800) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return need + 1;
}

// A Cyrillic letter CP866 lacks: what CP866 box-drawing characters before letters spell when
// read as UTF-8, and what no Russian text holds.
bool misreadMark(char32_t cp) { return cp >= 0x400 && cp <= 0x4FF && fileByteFor(cp) < 0; }

// A character that CP866 text spells by accident: its bytes all read in CP866 as Cyrillic
// letters (a lower-case letter from р to я leads three bytes, the other letters follow it), so
// that a CP866 word such as "чай" or "так" is valid UTF-8, and it lies in none of the blocks a
// program text holds: it is CJK, Hangul, Braille, an Indic script, private use and the like.
// The punctuation, symbols, box drawing and emoji that UTF-8 program files do hold have such
// bytes too (€ is "тВм" in CP866, 😀 "ЁЯША"), but no Russian word spells them.
bool accidentalCharacter(std::string_view bytes, char32_t cp) {
    auto letter = [](unsigned char c) { return (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF7); };
    if (bytes.size() < 3 || !std::all_of(bytes.begin(), bytes.end(), letter)) return false;
    const bool symbol = (cp >= 0x2000 && cp <= 0x27FF)      // punctuation to dingbats: € — → ═ ✓
                        || (cp >= 0x2B00 && cp <= 0x2B5F)   // arrows and shapes: ⬅ ⬛ ⭐ ⭕
                        || (cp >= 0x1F000 && cp <= 0x1FAFF);  // emoji and pictographs
    return !symbol;
}

// True when `s` can be part of a UTF-8 program text; `cut` lets it end inside a sequence. This is
// the one judgement of a file's encoding, for every way a file is read.
bool scanUtf8(std::string_view s, bool cut, bool& nonAscii) {
    size_t i = 0;
    while (i < s.size()) {
        // Most of a program is ASCII, which is UTF-8 as it stands.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const int n = sequenceAt(s, i, cp);
        if (n < 0) return cut;
        if (n == 0 || misreadMark(cp) || accidentalCharacter(s.substr(i, static_cast<size_t>(n)), cp))
            return false;
        if (cp >= 0x80) nonAscii = true;
        i += static_cast<size_t>(n);
    }
    return true;
}

// A file line as it came, before its encoding is known.
struct RawLine {
    std::string bytes;       // the first bytes of the line, as many as a kept line can take
    bool truncated = false;  // the line had more
};

struct RawComment {
    int32_t first, last;
    RawLine text[kCommentLines];
};

// Splits a file's bytes into lines as they arrive, keeping the lines and comments that fit the
// limits and counting the rest.
class LineGatherer {
public:
    explicit LineGatherer(const TextLimits& limits)
        : limits_(limits), keepBytes_(4 * limits.maxLineLength) {}

    // The next bytes of the file; false once Ctrl-Z has ended it.
    bool feed(std::string_view chunk) {
        for (const char ch : chunk) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (afterCr_) {
                afterCr_ = false;
                if (c == '\n') continue;  // CR LF as the system writes it
            }
            if (c == 0x1A) return false;
            // A lone CR or LF ends a line too, as other editors of this machine write them.
            if (c == '\r' || c == '\n') {
                endLine();
                if (c == '\r') {
                    ++crEnds;
                    afterCr_ = true;
                } else {
                    ++lfEnds;
                }
                continue;
            }
            open_ = true;
            if (cur_.bytes.size() < keepBytes_) cur_.bytes.push_back(ch);
            else cur_.truncated = true;
        }
        return true;
    }

    // The end of the file.
    void finish() {
        // An empty file is ended as a new one; a last line left out leaves the kept ones ended.
        const size_t kept = lines.size();
        const bool open = open_;
        if (open) endLine();
        finalLineEnd = !open || lines.size() == kept;
    }

    std::vector<RawLine> lines;
    std::vector<RawComment> comments;
    TextCut cut;
    size_t crEnds = 0, lfEnds = 0;  // lines ended by CR (with or without LF), by a lone LF
    bool finalLineEnd = true;

private:
    // The line is judged where it was gathered and handed on from there: judged in a moved-to
    // copy, the optimiser loses track of the short string's bytes and warns of them.
    void endLine() {
        open_ = false;
        if (commentLinesLeft_ > 0) {
            RawLine l = std::exchange(cur_, RawLine{});
            if (keepingComment_) comments.back().text[kCommentLines - commentLinesLeft_] = std::move(l);
            --commentLinesLeft_;
            return;
        }
        int32_t first;
        if (!cur_.bytes.empty() && cur_.bytes[0] == '#' && wholeNumber(cur_.bytes, 2, 6, first)) {
            int32_t last;
            if (!wholeNumber(cur_.bytes, 8, 12, last) || last == 0) last = first;
            cur_ = RawLine{};
            commentLinesLeft_ = kCommentLines;
            keepingComment_ = comments.size() < limits_.maxComments;
            if (keepingComment_) comments.push_back(RawComment{first, last, {}});
            else ++cut.commentsLeftOut;
            return;
        }
        if (lines.size() < static_cast<size_t>(std::max(limits_.maxLines, 0))) lines.push_back(std::move(cur_));
        else ++cut.linesLeftOut;
        cur_ = RawLine{};
    }

    const TextLimits& limits_;
    const size_t keepBytes_;
    RawLine cur_;
    bool open_ = false;     // a line has begun
    bool afterCr_ = false;  // the last byte was a CR: an LF now belongs to it
    int commentLinesLeft_ = 0;
    bool keepingComment_ = false;
};

// One line of the file as CP866, at most `width` characters of it; the line's own bytes for
// those characters go to `own` when some of them are no CP866 character.
std::string decodeLine(const RawLine& raw, size_t skip, bool utf8, size_t width, TextCut& cut,
                       std::string& own) {
    std::string_view s(raw.bytes);
    s.remove_prefix(std::min(skip, s.size()));
    own.clear();
    if (!utf8) {
        if (s.size() > width || raw.truncated) ++cut.linesShortened;
        return std::string(s.substr(0, width));
    }
    std::string out;
    bool foreign = false;
    size_t i = 0;
    while (i < s.size() && out.size() < width) {
        char32_t cp;
        const int n = sequenceAt(s, i, cp);
        if (n <= 0) break;  // a line cut inside a character: the line is shortened anyway
        const int b = fileByteFor(cp);
        if (b < 0) foreign = true;
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
        i += static_cast<size_t>(n);
    }
    if (i < s.size() || raw.truncated) ++cut.linesShortened;
    if (foreign) own.assign(s.substr(0, i));
    return out;
}

FileText buildText(LineGatherer& g, const TextLimits& limits, bool mayBeUtf8) {
    FileText out;
    out.cut = g.cut;
    FileForm& form = out.form;
    form.lfOnly = g.lfEnds > g.crEnds;
    form.finalLineEnd = g.finalLineEnd;
    // The byte-order mark can only begin the first program line: a header begins with "#".
    const bool mark = !g.lines.empty() && g.lines[0].bytes.starts_with(kByteOrderMark);
    if (mayBeUtf8) {
        bool valid = true, nonAscii = false;
        for (size_t k = 0; k < g.lines.size() && valid; ++k) {
            std::string_view s(g.lines[k].bytes);
            if (k == 0 && mark) s.remove_prefix(kByteOrderMark.size());
            valid = scanUtf8(s, g.lines[k].truncated, nonAscii);
        }
        for (const RawComment& c : g.comments)
            for (const RawLine& t : c.text)
                if (valid) valid = scanUtf8(t.bytes, t.truncated, nonAscii);
        form.utf8 = valid && nonAscii;
    }
    form.byteOrderMark = form.utf8 && mark;
    // Each line whose characters CP866 lacks some of is kept, and tagged with its kept line.
    ForeignLines& kept = form.foreign;
    auto line = [&](const RawLine& raw, size_t skip, size_t width, uint32_t& tag) {
        std::string own;
        std::string text = decodeLine(raw, skip, form.utf8, width, out.cut, own);
        tag = 0;
        if (!own.empty()) {
            kept.lines.push_back({text, std::move(own)});
            tag = static_cast<uint32_t>(kept.lines.size());
        }
        return text;
    };
    std::vector<uint32_t>& tags = out.text.tags;
    out.text.lines.reserve(g.lines.size());
    for (size_t k = 0; k < g.lines.size(); ++k) {
        uint32_t tag;
        out.text.lines.push_back(
            line(g.lines[k], k == 0 && form.byteOrderMark ? kByteOrderMark.size() : 0, limits.maxLineLength, tag));
        if (tag && tags.empty()) tags.resize(g.lines.size());
        if (tag) tags[k] = tag;
    }
    for (const RawComment& c : g.comments) {
        LineComment lc{c.first, c.last, {}};
        for (int t = 0; t < kCommentLines; ++t)
            lc.text[t] = line(c.text[t], 0, std::min(kCommentWidth, limits.maxLineLength), lc.tags[t]);
        out.text.comments.push_back(std::move(lc));
    }
    if (out.text.lines.empty()) out.text.lines.emplace_back();
    return out;
}

// One CP866 line in a file's encoding.
void appendEncoded(std::string& out, std::string_view cp866, bool utf8) {
    if (!utf8) {
        out += cp866;
        return;
    }
    // Control characters (TAB above all) stay themselves: only the letters and the drawing
    // characters of the upper half have other forms in UTF-8.
    for (const unsigned char c : cp866) {
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else appendUtf8(out, kCp866ToUnicode[c]);
    }
}

}  // namespace

bool readRunProgram(const std::string& path, const TextLimits& limits,
                    std::vector<std::string>& lines) {
    FileText read;
    errno = 0;
    if (readProgramFile(path, read, limits) != LoadStatus::Ok) return false;
    for (const std::string& note : describeCut(read.cut, limits, true))
        std::fprintf(stderr, "korventa: %s: %s\n", path.c_str(), note.c_str());
    lines = std::move(read.text.lines);
    return true;
}

int fileByteFor(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    const int b = unicodeToCp866(cp);
    return b >= 0x80 ? b : -1;
}

std::vector<std::string> describeCut(const TextCut& cut, const TextLimits& limits, bool english) {
    std::vector<std::string> out;
    auto say = [&](const std::string& russianUtf8, const std::string& englishText) {
        out.push_back(english ? englishText : utf8ToCp866(russianUtf8));
    };
    const std::string room = std::to_string(limits.maxLines);
    if (cut.linesLeftOut > 0) {
        const std::string n = std::to_string(cut.linesLeftOut);
        if (cut.unended)
            say("Текст урезан до " + room + " строк: не прочитано не менее " + n + " строк файла",
                "the text was cut at " + room + " lines; at least " + n + " more lines were not read");
        else
            say("Текст урезан до " + room + " строк: не прочитано строк файла: " + n,
                "the text was cut at " + room + " lines; " + n + " more lines were not read");
    } else if (cut.interrupted) {
        say("Текст урезан: чтение прервано, прочитано только начало файла",
            "the text was cut: the reading was stopped, only the start of the file was read");
    } else if (cut.unended) {
        const std::string kb = std::to_string(limits.maxBytes() >> 10);
        say("Текст урезан: файл длиннее " + kb + " Кбайт, прочитано только начало",
            "the text was cut: the file is longer than " + kb + " KiB, only its start was read");
    }
    if (cut.linesShortened > 0) {
        const std::string width = std::to_string(limits.maxLineLength), n = std::to_string(cut.linesShortened);
        const std::string comment = std::to_string(kCommentWidth);
        say("Урезано длинных строк: " + n + " (до " + width + " символов, в комментарии до " + comment + ")",
            "long lines were cut: " + n + " (to " + width + " characters, " + comment + " in a comment)");
    }
    if (cut.commentsLeftOut > 0) {
        const std::string most = std::to_string(limits.maxComments), n = std::to_string(cut.commentsLeftOut);
        say("Не прочитано комментариев сверх " + most + ": " + n,
            "line comments beyond " + most + " were not read: " + n);
    }
    return out;
}

FileIdentity identityOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
}

FileText readProgramBytes(std::string_view bytes, const TextLimits& limits) {
    LineGatherer g(limits);
    if (bytes.size() > limits.maxBytes()) {
        bytes = bytes.substr(0, limits.maxBytes());
        g.cut.unended = true;
    }
    g.feed(bytes);
    g.finish();
    return buildText(g, limits, true);
}

LoadStatus readFileChunks(const std::string& path, uint64_t budget, const ReadStop& stop,
                          const std::function<bool(std::string_view)>& take, ReadEnd& end) {
    // Without blocking: a pipe with no writer would otherwise hold the open for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return LoadStatus::CannotOpen;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return LoadStatus::CannotOpen;
    }
    end.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
    if (S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    uint64_t total = 0;
    LoadStatus status = LoadStatus::Ok;
    int savedErrno = 0;
    char chunk[65536];
    for (;;) {
        // One byte more than the budget tells whether the file goes on past it.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, budget - total + 1));
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (stop && stop()) {
                    end.interrupted = true;
                    break;
                }
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, kWaitMs);
                continue;
            }
            savedErrno = errno;
            status = LoadStatus::ReadError;
            break;
        }
        if (n == 0) break;
        size_t got = static_cast<size_t>(n);
        if (total + got > budget) {
            got = static_cast<size_t>(budget - total);
            end.unended = true;
        }
        total += got;
        if (!take(std::string_view(chunk, got)) || end.unended) break;
    }
    ::close(fd);
    if (savedErrno) errno = savedErrno;
    return status;
}

LoadStatus readProgramFile(const std::string& path, FileText& out, const TextLimits& limits,
                           const ReadStop& stop) {
    LineGatherer g(limits);
    ReadEnd end;
    const LoadStatus status = readFileChunks(
        path, limits.maxBytes(), stop, [&g](std::string_view bytes) { return g.feed(bytes); }, end);
    if (status == LoadStatus::CannotOpen) return status;
    const int savedErrno = errno;
    g.cut.unended = g.cut.unended || end.unended;
    g.cut.interrupted = g.cut.interrupted || end.interrupted;
    g.finish();
    out = buildText(g, limits, true);
    if (status != LoadStatus::Ok || out.cut.any()) out.form.partialSource = end.identity;
    errno = savedErrno;
    return status;
}

ProgramText parseProgramFile(const std::string& bytes) {
    TextLimits unbounded;
    unbounded.maxLines = INT32_MAX;
    unbounded.maxComments = SIZE_MAX;
    LineGatherer g(unbounded);
    g.feed(bytes);
    g.finish();
    return buildText(g, unbounded, false).text;
}

std::string commentHeader(const LineComment& c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "#%05d %05d", static_cast<int>(c.firstLine % 100000),
                  static_cast<int>(c.lastLine % 100000));
    return buf;
}

std::string formatProgramFile(const ProgramText& text) {
    FileForm plain;
    return encodeProgramFile(text, plain).bytes;
}

EncodedFile encodeProgramFile(const ProgramText& text, const FileForm& form) {
    EncodedFile out;
    const bool utf8 = form.utf8;
    const ForeignLines& kept = form.foreign;
    const bool keeping = utf8 && !kept.empty();
    // What became of each kept line: written as it came, and written changed with "?".
    constexpr uint8_t kAsItCame = 1, kAsShown = 2;
    std::vector<uint8_t> fate(keeping ? kept.lines.size() : 0, 0);
    const std::string_view end = form.lfOnly ? "\n" : "\r\n";
    if (form.byteOrderMark && utf8) out.bytes += kByteOrderMark;
    auto put = [&](const std::string& line, uint32_t tag) {
        const KeptLine* k = keeping ? kept.find(tag) : nullptr;
        if (k && k->shown == line) {
            out.bytes += k->bytes;
            fate[tag - 1] |= kAsItCame;
        } else {
            // A line of a kept one, changed, that still shows "?": the characters CP866 lacks
            // are "?" in the file now, unless the file already had them so.
            if (k && line.find('?') != std::string::npos) {
                if (!k->writtenAsShown) ++out.linesLost;
                fate[tag - 1] |= kAsShown;
            }
            appendEncoded(out.bytes, line, utf8);
        }
        out.bytes += end;
    };
    // Tags that are not one a line belong to no line.
    const bool tagged = keeping && text.tags.size() == text.lines.size();
    for (size_t i = 0; i < text.lines.size(); ++i) put(text.lines[i], tagged ? text.tags[i] : 0);
    for (const auto& c : text.comments) {
        out.bytes += commentHeader(c);
        out.bytes += end;
        for (int t = 0; t < kCommentLines; ++t) put(c.text[t], c.tags[t]);
    }
    // Without its end only a last line that has text: an empty one would be lost.
    if (!form.finalLineEnd && text.comments.empty() && !text.lines.empty() && !text.lines.back().empty() &&
        out.bytes.ends_with(end))
        out.bytes.resize(out.bytes.size() - end.size());
    out.written = kept;
    for (size_t k = 0; k < fate.size(); ++k) {
        bool& told = out.written.lines[k].writtenAsShown;
        if (fate[k] & kAsItCame) told = false;
        else if (fate[k] & kAsShown) told = true;
    }
    return out;
}

bool readsAsUtf8(std::string_view bytes) {
    bool nonAscii = false;
    return scanUtf8(bytes, false, nonAscii) && nonAscii;
}

std::string decodeFileBytes(std::string_view bytes, FileForm& form) {
    form = FileForm{};
    form.lfOnly = bytes.find('\n') != std::string_view::npos && bytes.find('\r') == std::string_view::npos;
    if (!readsAsUtf8(bytes)) return std::string(bytes);
    form.utf8 = true;
    if (bytes.starts_with(kByteOrderMark)) {
        form.byteOrderMark = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp = 0;
        const int n = sequenceAt(bytes, i, cp);
        const int b = fileByteFor(cp);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
        i += static_cast<size_t>(n);
    }
    return out;
}

}  // namespace korventa::platform
