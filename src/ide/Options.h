// The options dialog of the menu bar's Опции: all solutions or one, smooth or fast paging,
// highlighting on or off, the large memory model on or off, the program check's warnings on or
// off. The switches live in the editor's Options for the whole run and are
// kept in no file.
#pragma once
#include <string>
#include <vector>

#include "screen/Windows.h"

namespace korventa::ide {

struct Options;

// The dialog's six lines for the options as they are.
std::vector<std::string> optionLines(const Options& options);

// Items 1-5 toggle their switch in place; Ok closes; Cancel first puts back the five values
// the dialog opened with; Esc closes and keeps them as toggled. Nothing is redrawn: the editor
// shows the colouring as it draws its rows next.
void optionsDialog(screen::Windows& windows, Options& options);

}  // namespace korventa::ide
