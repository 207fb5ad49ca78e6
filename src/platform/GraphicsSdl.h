// The desktop window of the graphics screen (SDL2), and the translation of the window's keys
// into the DOS codes that the rest of the system reads. Built only with SDL2.
#pragma once
#ifdef KORVENTA_HAVE_SDL2
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/GraphicsDisplay.h"

namespace korventa::platform {

// The DOS code of a key pressed in the window, or 0 for a key that gives none by itself: the
// character keys without Ctrl or Alt deliver their character through the text that follows
// (so the keyboard layout decides it, Cyrillic included), and their scan code is then
// `*textScan`; modifier keys give nothing.
KeyCode dosKeyFromSdl(SDL_Scancode sc, uint16_t mod, uint8_t* textScan);

// What the window shows now, as 0xAARRGGBB rows of 640 pixels: the picture as drawn into the
// window's renderer. For tests; false when the window has not presented anything yet.
bool windowSnapshot(GraphicsDisplay& window, std::vector<uint32_t>& out);

// Puts `e` into the window's event queue as if the desktop had sent it. For tests; false when
// `window` is no window or the queue refuses it.
bool pushWindowEvent(const GraphicsDisplay& window, const SDL_Event& e);

}  // namespace korventa::platform
#endif
