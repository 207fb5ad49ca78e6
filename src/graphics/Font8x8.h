// The 8 x 8 font of the graphics screen, covering all of CP866: letters, digits and signs drawn
// as pixel art in the source, the box-drawing and block characters built from their strokes.
#pragma once
#include <cstdint>

namespace korventa::graphics {

// The 8 rows of a character, top first; bit 7 is the leftmost pixel. Codes 00h, 20h and FFh
// are blank.
const uint8_t* glyph8x8(uint8_t code);

}  // namespace korventa::graphics
