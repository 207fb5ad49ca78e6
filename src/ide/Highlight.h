// The colouring of program text in the editor: Latin letters dimmed, the built-in names,
// operators and punctuation of the keyword table in light cyan, everything else bright white,
// all on blue. The marked block is drawn over the result by the editor.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korventa::ide {

// Attributes of a text row, as background * 16 + foreground.
constexpr uint8_t kRowBlankAttr = 0x17;  // where no character stands
constexpr uint8_t kRowTextAttr = 0x1F;   // the line's characters
constexpr uint8_t kLetterAttr = 0x17;    // Latin letters, with highlighting on
constexpr uint8_t kKeywordAttr = 0x1B;   // keywords, with highlighting on
constexpr uint8_t kBlockAttr = 0x70;     // the marked block, always
constexpr uint8_t kFoundAttr = 0x2F;     // what a search found, until the next key

constexpr size_t kKeywordCount = 167;
// The first this many keywords (the Russian built-in names) count only as whole words; the
// rest count wherever they stand, inside longer words too.
constexpr size_t kWholeWordKeywords = 52;

// The keyword table in CP866, in its order (a few strings stand twice; the later adds nothing).
const std::array<std::string, kKeywordCount>& keywords();

// The attribute of each character of the line (one per character, TABs included): kRowTextAttr
// for all when `highlighting` is off; otherwise Latin letters kLetterAttr and every counted
// keyword occurrence kKeywordAttr.
void characterAttributes(std::string_view line, bool highlighting, std::vector<uint8_t>& out);

}  // namespace korventa::ide
