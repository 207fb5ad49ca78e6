// The program text: the table of lines that the editor edits, the file commands load and save,
// and every run of the interpreter reads (and never writes).
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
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
    // The kept line of the file each line came from (platform::ForeignLines), 0 for none: empty
    // while no line has one (a CP866 file, a new text), else one a line. A tag goes with its
    // line's text wherever an edit takes it: every edit that adds, removes or moves lines does
    // so through replaceLines, which keeps the two in step. Editing within a line leaves its
    // tag; a line whose text is again what its kept line showed is saved as that line's bytes.
    // Tags out of step with the lines (lines set without them) belong to no line.
    std::vector<uint32_t> tags;
    // Longest line editing may produce: 128 until the environment opens the editor with 150.
    int maxLineLength = 128;
    // The text's room in lines: editing and loading make no line beyond it.
    int32_t maxLines = kMaxEditorLines;

    int32_t lastLine() const override { return static_cast<int32_t>(lines.size()) - 1; }
    const std::string& line(int32_t i) const override { return lines[static_cast<size_t>(i)]; }
    int32_t roomLines() const override { return maxLines; }

    uint32_t tag(int32_t i) const {
        const size_t k = static_cast<size_t>(i);
        return tags.size() == lines.size() && k < tags.size() ? tags[k] : 0;
    }
    void setTag(int32_t i, uint32_t t) {
        if (tags.empty() && t == 0) return;
        inStep();
        tags[static_cast<size_t>(i)] = t;
    }

    // Puts `with` in place of `count` lines from `first` on; `withTags` are their tags (empty
    // for none, else one a line).
    void replaceLines(int32_t first, size_t count, std::vector<std::string> with,
                      std::vector<uint32_t> withTags = {}) {
        const size_t at = static_cast<size_t>(first);
        if (!tags.empty() || std::any_of(withTags.begin(), withTags.end(), [](uint32_t t) { return t != 0; })) {
            inStep();
            withTags.resize(with.size());
            splice(tags, at, count, withTags);
        }
        splice(lines, at, count, with);
    }
    void insertLine(int32_t at, std::string text, uint32_t t = 0) {
        replaceLines(at, 0, {std::move(text)}, t ? std::vector<uint32_t>{t} : std::vector<uint32_t>{});
    }
    void eraseLines(int32_t first, size_t count) { replaceLines(first, count, {}); }
    // The whole text anew (a load).
    void setLines(std::vector<std::string> text, std::vector<uint32_t> lineTags) {
        lines = std::move(text);
        if (lines.empty()) lines.emplace_back();
        tags = std::move(lineTags);
        if (tags.size() != lines.size()) tags.clear();
    }
    // The tag of a line made of `head`, the first part of a line tagged `headTag`, and `tail`,
    // the rest of a line tagged `tailTag`: the tag of the one whose text it holds, or the
    // head's when it holds some of both.
    static uint32_t joinedTag(std::string_view head, uint32_t headTag, std::string_view tail, uint32_t tailTag) {
        if (head.empty()) return tailTag;
        if (tail.empty()) return headTag;
        return headTag ? headTag : tailTag;
    }

private:
    void inStep() {
        if (tags.size() != lines.size()) tags.assign(lines.size(), 0);
    }
    template <class T>
    static void splice(std::vector<T>& v, size_t at, size_t count, std::vector<T>& with) {
        const size_t common = std::min(count, with.size());
        const auto from = v.begin() + static_cast<std::ptrdiff_t>(at);
        std::move(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(common), from);
        if (count > with.size()) {
            v.erase(from + static_cast<std::ptrdiff_t>(common), from + static_cast<std::ptrdiff_t>(count));
        } else {
            v.insert(from + static_cast<std::ptrdiff_t>(common),
                     std::make_move_iterator(with.begin() + static_cast<std::ptrdiff_t>(common)),
                     std::make_move_iterator(with.end()));
        }
    }
};

}  // namespace korventa::ide
