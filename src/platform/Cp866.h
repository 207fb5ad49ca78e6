// Code page 866 at the edges: the one table that turns the system's single-byte text into
// Unicode for terminals and standard output, and back for keys typed as UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace korventa::platform {

// Unicode code point shown for each CP866 byte. Codes 01h..1Fh and 7Fh are the screen glyphs of
// the DOS text mode (smileys, arrows, ...), not controls; 00h shows as a blank.
extern const char32_t kCp866ToUnicode[256];

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t cp);

// The UTF-8 text of one CP866 byte as a glyph.
std::string_view cp866GlyphUtf8(uint8_t byte);

// CP866 byte for a code point, or -1 when CP866 has no such character.
int unicodeToCp866(char32_t cp);

// Whole-string conversions. toUtf8 maps every byte to its glyph; fromUtf8 replaces characters
// that CP866 lacks with '?'.
std::string cp866ToUtf8(std::string_view text);
std::string utf8ToCp866(std::string_view text);

// Incremental UTF-8 decoder: feed bytes one by one; returns a code point when one is complete,
// -1 while more bytes are needed, and U+FFFD for a malformed sequence.
class Utf8Decoder {
public:
    long feed(uint8_t byte);
    bool midSequence() const { return need_ > 0; }
private:
    char32_t cp_ = 0;
    int need_ = 0;
};

}  // namespace korventa::platform
