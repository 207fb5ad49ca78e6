/*
 * Writes framebuffers to PNG files in a scratch directory and reads them back with libpng
 * directly, so the writer is checked against an independent decoder. The reader keeps palette
 * indices, not colours, which lets the pixels be compared with the framebuffer's own. The naming
 * of numbered files is tested on plain strings, and the series tests then use such names on disk.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <vector>

#include "graphics/Framebuffer.h"
#include "graphics/Png.h"

namespace korventa::graphics {
namespace {

namespace fs = std::filesystem;

// A PNG read back as libpng sees it: the header, the palette and one index per pixel.
struct ReadBack {
    // Becomes true only after the whole image has been read, so callers can tell a complete result
    // from one left at its defaults.
    bool ok = false;
    int width = 0, height = 0, bitDepth = 0, colourType = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> indices;
};

ReadBack readPng(const std::string& path) {
    ReadBack r;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return r;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error handlers were passed above, so libpng reports a failure by jumping back to this
    // point, where setjmp then returns non-zero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return r;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    r.width = static_cast<int>(png_get_image_width(png, info));
    r.height = static_cast<int>(png_get_image_height(png, info));
    r.bitDepth = png_get_bit_depth(png, info);
    r.colourType = png_get_color_type(png, info);
    png_colorp pal = nullptr;
    int n = 0;
    // The entries are copied because pal points into memory that belongs to the info structure,
    // which is destroyed before returning. Without a palette chunk the vector stays empty.
    if (png_get_PLTE(png, info, &pal, &n)) r.palette.assign(pal, pal + n);
    // Without this a row of 4-bit pixels would arrive packed two to a byte. It must be set before
    // the image is read; the values are not scaled, so they remain palette indices.
    png_set_packing(png);  // one byte per index
    r.indices.resize(static_cast<size_t>(r.width) * r.height);
    std::vector<png_bytep> rows(r.height);
    // libpng writes through these pointers straight into indices, which therefore must have its
    // final size already.
    for (int y = 0; y < r.height; ++y) rows[y] = &r.indices[static_cast<size_t>(y) * r.width];
    png_read_image(png, rows.data());
    r.ok = true;
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return r;
}

struct PngFiles : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // The test's name keeps the directories of different tests apart, and removing the
        // directory first clears what an interrupted run left behind.
        dir = fs::temp_directory_path() /
              ("korventa_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PngFiles, RoundTripKeepsEveryIndexAndShowsTheBackground) {
    Framebuffer fb;
    fb.initGraph();
    // Sixteen strips of 40 columns fill the 640 exactly, so every index occurs in the file.
    for (int c = 0; c < kColours; ++c) {
        fb.setFillStyle(FS_SOLID, c);
        fb.bar(c * 40, 0, c * 40 + 39, 479);
    }
    // Column 1 is the low half of its byte and column 638 the high half, so swapped halves would
    // show up in the comparison below.
    fb.putPixel(1, 1, 15);    // odd and even columns share a byte in the file
    fb.putPixel(638, 478, 3);
    fb.setBkColor(2);
    const std::string path = (dir / "pic.png").string();
    ASSERT_TRUE(writePng(fb, path));

    ReadBack r = readPng(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.width, kWidth);
    EXPECT_EQ(r.height, kHeight);
    EXPECT_EQ(r.bitDepth, 4);
    EXPECT_EQ(r.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(r.palette.size(), 16u);
    // The background reaches the file through palette entry 0 alone; the pixels keep index 0.
    EXPECT_EQ(r.palette[0].green, 0xAA);  // index 0 in the background colour, green
    EXPECT_EQ(r.palette[0].red, 0x00);
    EXPECT_EQ(r.palette[6].red, 0xAA);
    EXPECT_EQ(r.palette[6].green, 0x55);
    ASSERT_EQ(r.indices.size(), static_cast<size_t>(kWidth) * kHeight);
    EXPECT_TRUE(std::equal(r.indices.begin(), r.indices.end(), fb.pixels()));
}

TEST(PngNames, PercentDIsTheCounter) {
    struct Case { const char* pattern; int n; const char* name; };
    const Case cases[] = {
        {"pic%d.png", 1, "pic1.png"},   {"pic%d.png", 12, "pic12.png"},
        {"pic.png", 3, "pic.png"},      {"%d/%d.png", 2, "2/2.png"},
        {"100%.png", 4, "100%.png"},    {"a%x%", 5, "a%x%"},
        {"%dd", 7, "7d"},
    };
    // The cases show that each %d is replaced, without padding, while any other percent sign is
    // kept as it stands. In "%dd" only the first two characters are the placeholder, giving "7d".
    for (const auto& c : cases) EXPECT_EQ(pngFileName(c.pattern, c.n), c.name) << c.pattern;
}

TEST_F(PngFiles, SeriesNumbersFromOneAndReportsUnwritableFiles) {
    Framebuffer fb;
    fb.initGraph();
    PngSeries series((dir / "shot%d.png").string());
    ASSERT_TRUE(series.enabled());
    EXPECT_TRUE(series.write(fb));
    fb.putPixel(0, 0, 4);
    EXPECT_TRUE(series.write(fb));
    EXPECT_EQ(series.written(), 2);
    EXPECT_TRUE(fs::exists(dir / "shot1.png"));
    // The pixel changed between the two writes, so this also shows that each file holds the
    // picture as it was at its own write. at() throws on an empty result, so an unreadable file
    // fails the test.
    EXPECT_EQ(readPng((dir / "shot2.png").string()).indices.at(0), 4);
    EXPECT_FALSE(fs::exists(dir / "shot3.png"));

    // The parent directory does not exist and is not created, so the write fails and the message
    // must name the file.
    PngSeries bad((dir / "no such dir" / "x.png").string());
    std::string message;
    EXPECT_FALSE(bad.write(fb, &message));
    EXPECT_NE(message.find("x.png"), std::string::npos);
    EXPECT_FALSE(PngSeries().enabled());
}

}  // namespace
}  // namespace korventa::graphics
