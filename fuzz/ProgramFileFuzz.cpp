// Program files: whatever a file holds, reading it, saving the text untouched and reading the
// saved file gives the same lines and comments (lines left out of the room included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
    // The CP866 reading alone, as parseProgramFile gives it, round-trips the same way.
    const ProgramText plain = parseProgramFile(bytes);
    if (parseProgramFile(formatProgramFile(plain)).lines != plain.lines) std::abort();
    return 0;
}
