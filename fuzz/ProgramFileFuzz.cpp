// Program files: whatever a file holds, loading it, saving it and loading the saved text
// gives the same lines and comments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ide/ProgramFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korventa::ide;
    ProgramText first = parseProgramFile(std::string(reinterpret_cast<const char*>(data), size));
    ProgramText again = parseProgramFile(formatProgramFile(first));
    if (again.lines != first.lines || again.comments.size() != first.comments.size()) std::abort();
    for (size_t i = 0; i < first.comments.size(); ++i) {
        const LineComment& a = first.comments[i];
        const LineComment& b = again.comments[i];
        for (int k = 0; k < kCommentLines; ++k)
            if (a.text[k] != b.text[k]) std::abort();
    }
    return 0;
}
