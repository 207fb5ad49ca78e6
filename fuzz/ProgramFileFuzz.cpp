// Program files: whatever a file holds, reading it, saving the text untouched and reading the
// saved file gives the same lines and comments (lines left out of the room included).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ProgramFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korventa::platform;
    TextLimits limits;
    limits.maxLines = 64;  // small, so that the cuts are reached too
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const FileText first = readProgramBytes(bytes, limits);
    // A shortened line is a different text, whose encoding may read otherwise: not compared.
    if (first.cut.linesShortened > 0) return 0;
    const FileText again = readProgramBytes(encodeProgramFile(first.text, first.form).bytes, limits);
    if (again.text.lines != first.text.lines ||
        again.text.comments.size() != first.text.comments.size())
        std::abort();
    for (size_t i = 0; i < first.text.comments.size(); ++i) {
        const LineComment& a = first.text.comments[i];
        const LineComment& b = again.text.comments[i];
        for (int k = 0; k < kCommentLines; ++k)
            if (a.text[k] != b.text[k]) std::abort();
    }
    // Each line keeps its own bytes: the untouched save writes every kept line as it came,
    // and a save after an edit of the last program line writes every other line as the
    // untouched save does (unless the edit made it look like a kept line, which no save can
    // tell from the others).
    const EncodedFile untouched = encodeProgramFile(first.text, first.form);
    if (again.form.foreign != first.form.foreign) std::abort();
    ProgramText edited = first.text;
    edited.lines.back() += "x";
    if (!first.form.foreign.byText.count(edited.lines.back())) {
        const std::string end = first.form.lfOnly ? "\n" : "\r\n";
        auto split = [&end](const std::string& b) {
            std::vector<std::string> pieces;
            size_t from = 0;
            for (size_t at; (at = b.find(end, from)) != std::string::npos; from = at + end.size())
                pieces.push_back(b.substr(from, at - from));
            pieces.push_back(b.substr(from));
            return pieces;
        };
        const std::vector<std::string> was = split(untouched.bytes);
        const std::vector<std::string> now = split(encodeProgramFile(edited, first.form).bytes);
        const size_t last = first.text.lines.size() - 1;
        for (size_t i = 0; i < std::min(was.size(), now.size()); ++i)
            if (i != last && (i + 1 < was.size() || !first.text.comments.empty()) && was[i] != now[i])
                std::abort();
    }
    // The CP866 reading alone, as parseProgramFile gives it, round-trips the same way.
    const ProgramText plain = parseProgramFile(bytes);
    if (parseProgramFile(formatProgramFile(plain)).lines != plain.lines) std::abort();
    return 0;
}
