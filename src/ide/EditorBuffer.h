// The program text: the table of lines that the editor edits, the file commands load and save,
// and every run of the interpreter reads (and never writes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ProgramFile.h"
#include "reader/LineSource.h"

namespace korventa::ide {

// The text's room unless a run's setting gives another: lines 0 to 2936.
constexpr int32_t kMaxEditorLines = platform::kMaxProgramLines;

struct EditorBuffer final : reader::LineSource {
    // Line strings in CP866, without line ends; TAB stays a character. Never empty: a new text
    // is the single empty line 0.
    std::vector<std::string> lines{std::string()};
    // Longest line editing may produce: 128 until the environment opens the editor with 150.
    int maxLineLength = 128;
    // The text's room in lines: editing and loading make no line beyond it.
    int32_t maxLines = kMaxEditorLines;

    int32_t lastLine() const override { return static_cast<int32_t>(lines.size()) - 1; }
    const std::string& line(int32_t i) const override { return lines[static_cast<size_t>(i)]; }
    int32_t roomLines() const override { return maxLines; }
};

}  // namespace korventa::ide
