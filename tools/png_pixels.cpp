// Checks pixels of a graphics snapshot against expectations, for the transcript tests.
//
//   korventa_png_pixels FILE.png < EXPECTATIONS
//
// Each expectation line is "X Y COLOUR": X and Y a coordinate or an inclusive range A..B,
// COLOUR a palette index 0..15 (the pixel's index, whatever the palette shows) or #RRGGBB (the
// colour shown). Blank lines and lines starting with "#" followed by a blank are skipped.
// Every pixel of the ranges must match. Exit status 0 when all match, 1 when some do not (each
// failing line is named with its first wrong pixel), 2 when the file or a line cannot be read.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Pixels are stored row by row, so pixel (x, y) is at y * width + x in both vectors: in a picture
// 320 wide, (5, 2) is at 645. index stays empty unless indexed is true, so test that flag before
// reading it.
struct Image {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> index;  // per pixel, when indexed
    std::vector<uint32_t> rgb;   // per pixel, 0xRRGGBB
};

// Fills img from the file, keeping raw palette indexes beside the colours they stand for; on
// failure it returns false with the reason in why, and img may be partly filled.
bool readPng(const char* path, Image& img, std::string& why) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        why = "cannot open";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        why = "out of memory";
        std::fclose(f);
        return false;
    }
    // libpng reports an error by jumping back here, so this must be set before the first reading
    // call; a damaged file then ends in this branch at whichever call below finds the fault.
    if (setjmp(png_jmpbuf(png))) {
        why = "not a readable PNG";
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    img.width = static_cast<int>(png_get_image_width(png, info));
    img.height = static_cast<int>(png_get_image_height(png, info));
    int type = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    img.indexed = type == PNG_COLOR_TYPE_PALETTE;
    std::vector<uint32_t> palette;
    if (img.indexed) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        for (int i = 0; i < count; ++i)
            palette.push_back(uint32_t(entries[i].red) << 16 | uint32_t(entries[i].green) << 8 |
                              entries[i].blue);
        // Depths 1, 2 and 4 hold several pixels in a byte; unpacking gives each its own byte,
        // which the rows[y][x] lookup below relies on.
        if (depth < 8) png_set_packing(png);
    } else {
        // These conversions bring the other colour types to three 8-bit samples per pixel, the
        // layout that the 3 * x step below expects.
        if (depth == 16) png_set_strip_16(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        if (depth < 8 && type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
        png_set_strip_alpha(png);
    }
    // Must follow the conversions and precede the row size query, since it makes png_get_rowbytes
    // report the converted width.
    png_read_update_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<uint8_t> data(rowBytes * img.height);
    std::vector<png_bytep> rows(img.height);
    for (int y = 0; y < img.height; ++y) rows[y] = data.data() + rowBytes * y;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);

    size_t n = static_cast<size_t>(img.width) * img.height;
    img.rgb.resize(n);
    if (img.indexed) img.index.resize(n);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            size_t p = static_cast<size_t>(y) * img.width + x;
            if (img.indexed) {
                uint8_t i = rows[y][x];
                img.index[p] = i;
                // An index beyond the file's palette counts as black instead of reading past the
                // vector.
                img.rgb[p] = i < palette.size() ? palette[i] : 0;
            } else {
                const uint8_t* c = rows[y] + 3 * x;
                img.rgb[p] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
            }
        }
    }
    return true;
}

// Reads "7" as 7 to 7 and "3..9" as 3 to 9. An empty side ("..9"), trailing characters ("3x") or a
// descending range ("9..3") gives false.
bool parseRange(const std::string& text, int& from, int& to) {
    size_t dots = text.find("..");
    char* end = nullptr;
    std::string a = dots == std::string::npos ? text : text.substr(0, dots);
    from = static_cast<int>(std::strtol(a.c_str(), &end, 10));
    if (a.empty() || *end) return false;
    if (dots == std::string::npos) {
        to = from;
        return true;
    }
    std::string b = text.substr(dots + 2);
    to = static_cast<int>(std::strtol(b.c_str(), &end, 10));
    return !b.empty() && !*end && from <= to;
}

// Gives "4 (#AA0000)" for an indexed pixel and "#AA0000" for any other.
std::string describe(const Image& img, size_t p) {
    char buf[32];
    if (img.indexed) std::snprintf(buf, sizeof buf, "%d (#%06X)", img.index[p], img.rgb[p]);
    else std::snprintf(buf, sizeof buf, "#%06X", img.rgb[p]);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korventa_png_pixels FILE.png < EXPECTATIONS\n");
        return 2;
    }
    Image img;
    std::string why;
    if (!readPng(argv[1], img, why)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
        return 2;
    }
    int status = 0;
    std::string line;
    // number advances on skipped lines too, so messages match the line positions in the input.
    for (int number = 1; std::getline(std::cin, line); ++number) {
        std::istringstream in(line);
        std::string xs, ys, cs, extra;
        if (!(in >> xs)) continue;
        if (xs == "#") continue;
        int x1, x2, y1, y2;
        // A fourth word makes the line unreadable, so a remark cannot follow the colour.
        if (!(in >> ys >> cs) || (in >> extra) || !parseRange(xs, x1, x2) || !parseRange(ys, y1, y2)) {
            std::fprintf(stderr, "line %d: cannot read \"%s\"\n", number, line.c_str());
            return 2;
        }
        bool byRgb = cs[0] == '#';
        char* end = nullptr;
        long want = std::strtol(cs.c_str() + (byRgb ? 1 : 0), &end, byRgb ? 16 : 10);
        // An index can be checked only in a palette picture, as img.index is empty otherwise;
        // #RRGGBB works for both kinds.
        if (*end || (byRgb && cs.size() != 7) || (!byRgb && (want < 0 || want > 15)) ||
            (!byRgb && !img.indexed)) {
            std::fprintf(stderr, "line %d: bad colour \"%s\"\n", number, cs.c_str());
            return 2;
        }
        long wrong = 0;
        std::string first;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                // Ends the run at once with 2, even if earlier lines had only mismatches; it also
                // guards the vector accesses below.
                if (x < 0 || y < 0 || x >= img.width || y >= img.height) {
                    std::fprintf(stderr, "line %d: (%d, %d) is outside the picture\n", number, x, y);
                    return 2;
                }
                size_t p = static_cast<size_t>(y) * img.width + x;
                bool ok = byRgb ? img.rgb[p] == static_cast<uint32_t>(want) : img.index[p] == want;
                // The increment is reached only for a mismatch, so wrong counts them all while the
                // text is built just for the first.
                if (!ok && wrong++ == 0) {
                    // Built by appending: GCC 12 warns falsely (-Wrestrict) of a literal + a
                    // temporary string.
                    first = "(";
                    first += std::to_string(x) + ", " + std::to_string(y) + ") is ";
                    first += describe(img, p);
                }
            }
        }
        if (wrong) {
            std::printf("line %d \"%s\": %s; %ld pixel%s wrong\n", number, line.c_str(), first.c_str(),
                        wrong, wrong == 1 ? "" : "s");
            // Checking goes on after a failed line, so one run reports the mismatches of later
            // lines too.
            status = 1;
        }
    }
    return status;
}
