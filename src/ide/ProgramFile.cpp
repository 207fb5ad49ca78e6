/*
 * Turns a program file's bytes into text lines and line comments, and back. Loading reads the
 * whole file and parses its bytes as they are; formatting lays the lines and comments out again as
 * CP866 with CR LF. The decoding and encoding pair goes around these steps for UTF-8 files:
 * decoding comes before parsing and fills a FileForm, and encoding comes after formatting and
 * needs that same form to restore the file's encoding and line ends. No state is kept between
 * calls.
 */
#include "ide/ProgramFile.h"

#include <cstdio>

#include "platform/Cp866.h"

namespace korventa::ide {

namespace {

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
        // Checked after each digit, so v stays small enough that the next multiplication by ten
        // cannot overflow 64 bits.
        if (v > INT32_MAX) return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

}  // namespace

ProgramText parseProgramFile(const std::string& bytes) {
    std::vector<std::string> raw;
    std::string line;
    bool open = false;  // a line has begun
    size_t i = 0;
    bool ended = false;
    while (i < bytes.size() && !ended) {
        unsigned char c = bytes[i++];
        if (c == 0x1A) { ended = true; break; }
        // CR LF as the system writes it; a lone CR or LF as other editors of this machine do.
        if (c == '\r' || c == '\n') {
            raw.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
            continue;
        }
        open = true;
        // Characters past the limit are dropped one by one up to the line end, so a long line's
        // tail never becomes a line of its own.
        if (line.size() < kMaxFileLineLength) line.push_back(static_cast<char>(c));
    }
    // Keeps a last line that has no line end: "a CR LF b" gives two lines, "a CR LF" only one.
    if (open) raw.push_back(line);

    ProgramText out;
    for (size_t k = 0; k < raw.size(); ++k) {
        const std::string& l = raw[k];
        int32_t first;
        if (!l.empty() && l[0] == '#' && wholeNumber(l, 2, 6, first)) {
            LineComment c;
            c.firstLine = first;
            int32_t last;
            c.lastLine = (wholeNumber(l, 8, 12, last) && last != 0) ? last : first;
            // The next five lines belong to the comment whatever they hold, even a leading "#";
            // those past the end of the file stay empty.
            for (int t = 0; t < kCommentLines; ++t) {
                ++k;
                if (k < raw.size()) c.text[t] = raw[k].substr(0, kCommentWidth);
            }
            out.comments.push_back(std::move(c));
            continue;
        }
        out.lines.push_back(l);
    }
    if (out.lines.empty()) out.lines.emplace_back();
    return out;
}

LoadStatus loadProgramFile(const std::string& path, ProgramText& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return LoadStatus::CannotOpen;
    std::string bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // Asked before fclose, after which the stream may no longer be used. On failure `out` is left
    // untouched.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return LoadStatus::ReadError;
    out = parseProgramFile(bytes);
    return LoadStatus::Ok;
}

std::string commentHeader(const LineComment& c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "#%05d %05d", static_cast<int>(c.firstLine % 100000),
                  static_cast<int>(c.lastLine % 100000));
    return buf;
}

std::string formatProgramFile(const ProgramText& text) {
    std::string out;
    for (const auto& l : text.lines) { out += l; out += "\r\n"; }
    for (const auto& c : text.comments) {
        out += commentHeader(c);
        out += "\r\n";
        for (const auto& t : c.text) { out += t; out += "\r\n"; }
    }
    return out;
}

bool isUtf8Text(std::string_view bytes) {
    bool nonAscii = false;
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = bytes[i];
        if (c < 0x80) { ++i; continue; }
        nonAscii = true;
        int need;
        char32_t cp;
        // C0 and C1 could only begin overlong forms, and 80 to BF only continue a character, so
        // none of them may lead. Bytes D0 9F give 0x10, then 0x10 << 6 | 0x1F = U+041F.
        if (c >= 0xC2 && c <= 0xDF) { need = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { need = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { need = 3; cp = c & 0x07; }
        else return false;
        if (bytes.size() - i <= static_cast<size_t>(need)) return false;
        for (int k = 1; k <= need; ++k) {
            const unsigned char t = bytes[i + k];
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((need == 2 && cp < 0x800) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(need) + 1;
    }
    return nonAscii;
}

std::string decodeFileBytes(std::string_view bytes, FileForm& form) {
    form = FileForm{};
    if (!isUtf8Text(bytes)) return std::string(bytes);
    form.utf8 = true;
    // The mark is itself a non-ASCII character, so an otherwise plain ASCII file that has it still
    // counts as UTF-8.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        form.byteOrderMark = true;
        bytes.remove_prefix(3);
    }
    // One CR anywhere, or no line end at all, leaves this false, and the file is saved with CR LF.
    form.lfOnly = bytes.find('\n') != std::string_view::npos &&
                  bytes.find('\r') == std::string_view::npos;
    return platform::utf8ToCp866(bytes);
}

std::string encodeFileBytes(std::string_view cp866, const FileForm& form) {
    if (!form.utf8) return std::string(cp866);
    std::string out;
    out.reserve(cp866.size() + cp866.size() / 2 + 3);
    if (form.byteOrderMark) out += "\xEF\xBB\xBF";
    for (size_t i = 0; i < cp866.size(); ++i) {
        const unsigned char c = cp866[i];
        // Only a CR right before an LF is dropped; a lone CR is written out.
        if (form.lfOnly && c == '\r' && i + 1 < cp866.size() && cp866[i + 1] == '\n') continue;
        // Control characters (TAB above all) stay themselves: only the letters and the
        // drawing characters of the upper half have other forms in UTF-8.
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else platform::appendUtf8(out, platform::kCp866ToUnicode[c]);
    }
    return out;
}

}  // namespace korventa::ide
