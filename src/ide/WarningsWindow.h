// The list of the program check's warnings, shown before a run: one entry a warning with the
// number of its line as the editor counts it, long texts wrapped. Up, Down, PgUp, PgDn, Home and
// End choose an entry; Enter goes to its place in the editor, F9 runs the program all the same,
// Esc goes back to the editor where it was.
#pragma once
#include <cstdint>
#include <span>

#include "platform/Keyboard.h"
#include "screen/Screen.h"
#include "screen/Windows.h"
#include "toplevel/Warnings.h"

namespace korventa::ide {

struct WarningsChoice {
    bool run = false;   // F9: the run goes on
    int32_t line = -1;  // Enter: the editor at this place; -1 with Esc: where it was
    int column = 0;
};

WarningsChoice showWarnings(screen::Windows& win, screen::Screen& scr, platform::Keyboard& kbd,
                            std::span<const ProgramWarning> warnings);

}  // namespace korventa::ide
