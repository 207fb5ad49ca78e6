// Letter case of CP866 text. Only the Latin letters a-z and the Russian letters а-я and ё have a
// case here; every other byte, the other Cyrillic letters of the code page included, is left as
// it is. Searches that ignore case, the file-name dialog, the editor's title and the matching of
// file names on disk all go through these, so that they agree on what "the same letter" means.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace korventa::platform {

// a-z -> A-Z; а-п (A0h-AFh) -> А-П (80h-8Fh); р-я (E0h-EFh) -> Р-Я (90h-9Fh); ё (F1h) -> Ё (F0h).
uint8_t upperCase(uint8_t c);
// The inverse of upperCase.
uint8_t lowerCase(uint8_t c);

std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);

// True when the two texts are equal after upperCase.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace korventa::platform
