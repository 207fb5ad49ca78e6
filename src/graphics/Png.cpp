#include "graphics/Png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/FileNames.h"

namespace korventa::graphics {

namespace {

// libpng reports errors by longjmp from its error callback; every C++ object that needs
// destroying is made before setjmp and lives outside the protected region.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    ~PngWriter() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

}  // namespace

bool writePng(const Framebuffer& fb, const std::string& path, std::string* message) {
    auto fail = [&](const std::string& why) {
        if (message) *message = why;
        return false;
    };
    // Two pixels per byte, the left one in the high nibble, as 4-bit PNG rows are packed.
    std::vector<uint8_t> packed(static_cast<size_t>(kWidth / 2) * kHeight);
    const uint8_t* src = fb.pixels();
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<uint8_t>((src[2 * i] << 4) | (src[2 * i + 1] & 0x0F));
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y) rows[y] = &packed[static_cast<size_t>(y) * (kWidth / 2)];
    png_color palette[kColours];
    auto shown = fb.shownPalette();
    for (int i = 0; i < kColours; ++i) palette[i] = {shown[i].r, shown[i].g, shown[i].b};

    PngWriter w;
    bool special = false;
    w.file = platform::openForWriting(path, platform::OpenWrite::Replace, &special);
    if (!w.file) return fail(path + ": " + (special ? "not a regular file" : std::strerror(errno)));
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) return fail("libpng: out of memory");
    w.info = png_create_info_struct(w.png);
    if (!w.info) return fail("libpng: out of memory");
    if (setjmp(png_jmpbuf(w.png))) return fail(path + ": cannot write the picture");
    png_init_io(w.png, w.file);
    png_set_IHDR(w.png, w.info, kWidth, kHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(w.png, w.info, palette, kColours);
    png_set_rows(w.png, w.info, rows.data());
    png_write_png(w.png, w.info, PNG_TRANSFORM_IDENTITY, nullptr);
    FILE* file = w.file;
    w.file = nullptr;
    if (std::fclose(file) != 0) return fail(path + ": " + std::strerror(errno));
    return true;
}

}  // namespace korventa::graphics
