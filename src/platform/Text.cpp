/*
 * Case mapping works byte by byte with range arithmetic; the string versions and the comparison
 * pass every byte through the single-byte functions, so a range changed there changes them all.
 */
#include "platform/Text.h"

namespace korventa::platform {

uint8_t upperCase(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
    if (c >= 0xA0 && c <= 0xAF) return static_cast<uint8_t>(c - 0x20);
    // The small letters resume only after B0h-DFh, so this half needs a larger shift: E3h becomes
    // 93h.
    if (c >= 0xE0 && c <= 0xEF) return static_cast<uint8_t>(c - 0x50);
    if (c == 0xF1) return 0xF0;
    return c;
}

uint8_t lowerCase(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 0x20);
    if (c >= 0x80 && c <= 0x8F) return static_cast<uint8_t>(c + 0x20);
    if (c >= 0x90 && c <= 0x9F) return static_cast<uint8_t>(c + 0x50);
    if (c == 0xF0) return 0xF1;
    return c;
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(upperCase(static_cast<uint8_t>(ch)));
    return out;
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(lowerCase(static_cast<uint8_t>(ch)));
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // One byte always maps to one byte, so unequal lengths cannot match; this also keeps b[i] in
    // range.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upperCase(static_cast<uint8_t>(a[i])) != upperCase(static_cast<uint8_t>(b[i])))
            return false;
    }
    return true;
}

}  // namespace korventa::platform
