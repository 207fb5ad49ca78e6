// The graphics screen on the page: while graphics mode is on, the page's canvas shows the
// framebuffer in place of the text screen. Keys typed meanwhile come through the page's
// keyboard like any other, so the display reads no events of its own.
#pragma once
#include <memory>

#include "platform/GraphicsDisplay.h"

namespace korventa::platform {

std::unique_ptr<GraphicsDisplay> makeWebDisplay();

}  // namespace korventa::platform
