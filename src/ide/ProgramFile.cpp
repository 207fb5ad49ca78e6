#include "ide/ProgramFile.h"

#include <cstdio>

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
        if (line.size() < kMaxFileLineLength) line.push_back(static_cast<char>(c));
    }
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

}  // namespace korventa::ide
