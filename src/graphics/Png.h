// Snapshots of the graphics screen as PNG files: 4-bit palette images in the shown colours
// (index 0 in the background colour), which keep the pixel indices exact, and the numbering of
// successive snapshots.
#pragma once
#include <string>

#include "graphics/Framebuffer.h"

namespace korventa::graphics {

// Writes the screen to `path`. Returns false when the file cannot be written; the message then
// says why.
bool writePng(const Framebuffer& fb, const std::string& path, std::string* message = nullptr);

// The file name of snapshot number `n` (counted from 1): each "%d" in the pattern becomes n.
// A pattern without "%d" names the same file every time, so the last picture wins.
std::string pngFileName(const std::string& pattern, int n);

// Names successive snapshots from one pattern, numbering from 1.
class PngSeries {
public:
    explicit PngSeries(std::string pattern = {}) : pattern_(std::move(pattern)) {}
    bool enabled() const { return !pattern_.empty(); }
    const std::string& pattern() const { return pattern_; }
    // Writes the next snapshot; returns false (with a message) when it cannot be written.
    bool write(const Framebuffer& fb, std::string* message = nullptr);
    int written() const { return next_ - 1; }

private:
    std::string pattern_;
    int next_ = 1;
};

}  // namespace korventa::graphics
