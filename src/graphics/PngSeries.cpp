// The names of successive snapshots, shared by the PNG writers of every build.
#include "graphics/Png.h"

namespace korventa::graphics {

std::string pngFileName(const std::string& pattern, int n) {
    std::string out;
    const std::string number = std::to_string(n);
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            out += number;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

bool PngSeries::write(const Framebuffer& fb, std::string* message) {
    if (!enabled()) return true;
    return writePng(fb, pngFileName(pattern_, next_++), message);
}

}  // namespace korventa::graphics
