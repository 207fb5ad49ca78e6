/*
 * Turns a key script into codes that a queue hands out in order, and 16-bit screen cells into
 * text. Scripted keys pass through the parser before they join the queue, and reading moves an
 * index without removing them. The dumps only read the caller's cells, taken as rows of 80 with
 * the character in the low byte and the attribute in the high one.
 */
#include "platform/Headless.h"

#include <cstdio>

#include "platform/Cp866.h"
#include "platform/Keys.h"

namespace korventa::platform {

namespace {
constexpr int kCols = 80;
}

bool parseKeyScript(std::string_view script, std::vector<KeyCode>& out, std::string& error) {
    // Collected apart from `out`, so that a script failing halfway adds none of its keys.
    std::vector<KeyCode> keys;
    size_t i = 0;
    while (i < script.size()) {
        const char c = script[i];
        if (c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '<') {
            size_t close = script.find('>', i + 1);
            if (close == std::string_view::npos) {
                error = "unclosed <" + std::string(script.substr(i));
                return false;
            }
            std::string_view name = script.substr(i + 1, close - i - 1);
            KeyCode k = parseKeyName(name);
            if (k == 0) {
                error = "unknown key <" + std::string(name) + ">";
                return false;
            }
            keys.push_back(k);
            i = close + 1;
            continue;
        }
        // One UTF-8 character is one key.
        Utf8Decoder dec;
        long cp = -1;
        size_t start = i;
        while (i < script.size() && cp < 0) cp = dec.feed(static_cast<uint8_t>(script[i++]));
        // Still negative here means the script ended inside a character; that fails like a
        // character with no CP866 code.
        int b = cp < 0 ? -1 : unicodeToCp866(static_cast<char32_t>(cp));
        if (b < 0) {
            error = "no key types " + std::string(script.substr(start, i - start));
            return false;
        }
        keys.push_back(charKey(static_cast<uint8_t>(b)));
    }
    out.insert(out.end(), keys.begin(), keys.end());
    return true;
}

// Success leaves an earlier message in error_, so go by the result.
bool ScriptedKeys::add(std::string_view script) { return parseKeyScript(script, keys_, error_); }

KeyCode ScriptedKeys::waitKey() {
    if (next_ < keys_.size()) return keys_[next_++];
    ++overruns_;
    return key::Esc;
}

std::string dumpText(const uint16_t* cells, int x1, int y1, int x2, int y2) {
    std::string out;
    for (int r = y1; r <= y2; ++r) {
        // Positions count from 1: row 2, column 3 is cell 80 + 3 - 1 = 82.
        for (int c = x1; c <= x2; ++c) out += cp866GlyphUtf8(cells[(r - 1) * kCols + c - 1] & 0xFF);
        out += '\n';
    }
    return out;
}

std::string dumpAttrs(const uint16_t* cells, int x1, int y1, int x2, int y2) {
    std::string out;
    char buf[16];
    for (int r = y1; r <= y2; ++r) {
        int c = x1;
        while (c <= x2) {
            const int attr = cells[(r - 1) * kCols + c - 1] >> 8;
            int n = 0;
            while (c <= x2 && (cells[(r - 1) * kCols + c - 1] >> 8) == attr) ++c, ++n;
            // c is already past the run, so c - n is its first column: ten cells from column 1
            // give 11 - 10 = 1, hence no blank before the first run.
            std::snprintf(buf, sizeof buf, "%s%02X*%d", c - n == x1 ? "" : " ", attr, n);
            out += buf;
        }
        out += '\n';
    }
    return out;
}

std::string dumpScreen(const uint16_t* cells) {
    std::string out;
    for (int r = 1; r <= 25; ++r) {
        out += dumpText(cells, 1, r, kCols, r);
        out += dumpAttrs(cells, 1, r, kCols, r);
    }
    return out;
}

}  // namespace korventa::platform
