/*
 * Draws into an in-memory Framebuffer and checks the result by reading it back pixel by pixel,
 * then does the same for the colour state, the result codes and the font's glyph bytes. The
 * drawing tests get an initialised screen from their fixture, pick a colour index, draw, and
 * collect the pixels of that index. Exact counts are paired with a few single pixels, so that
 * missing pixels, stray pixels and a misplaced shape all fail. The text and font tests convert
 * UTF-8 literals to CP866 first, because glyphs are looked up by a single byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "graphics/Font8x8.h"
#include "graphics/Framebuffer.h"
#include "platform/Cp866.h"

namespace korventa::graphics {
namespace {

using Point = std::pair<int, int>;

// Scans the whole screen, so a stray pixel anywhere is included. Being a set, the result depends
// only on which pixels hold the colour now: the drawing order drops out, and a pixel later painted
// over in another colour is no longer counted.
std::set<Point> pixelsOf(const Framebuffer& fb, int colour) {
    std::set<Point> s;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (fb.getPixel(x, y) == colour) s.insert({x, y});
    return s;
}

int countColour(const Framebuffer& fb, int colour) { return static_cast<int>(pixelsOf(fb, colour).size()); }

// The aliases of this fixture further down only give the suites their own names. Each test gets a
// new object, so no pixels or colours carry over from one test to another.
struct Fresh : ::testing::Test {
    Framebuffer fb;
    void SetUp() override { fb.initGraph(); }
};

// ---- lines -------------------------------------------------------------------------------------

using Lines = Fresh;

TEST_F(Lines, EndPointsDrawnConnectedAndSameEitherWay) {
    struct Case { int x1, y1, x2, y2; };
    const Case cases[] = {
        {10, 10, 10, 10},   {0, 100, 639, 100}, {5, 0, 5, 479},   {0, 0, 479, 479},
        {20, 30, 300, 41},  {300, 41, 20, 30},  {7, 400, 13, 3},  {600, 2, 3, 470},
        {100, 100, 103, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        Framebuffer a, b;
        a.initGraph();
        b.initGraph();
        a.setColor(4);
        a.line(c.x1, c.y1, c.x2, c.y2);
        b.setColor(4);
        b.line(c.x2, c.y2, c.x1, c.y1);
        auto pa = pixelsOf(a, 4);
        // Where the exact line passes midway between two pixels, rounding could depend on the
        // direction of travel. Equal sets require the same choice from either end.
        EXPECT_EQ(pa, pixelsOf(b, 4));
        EXPECT_TRUE(pa.count({c.x1, c.y1}));
        EXPECT_TRUE(pa.count({c.x2, c.y2}));
        // One pixel per step of the longer axis, each touching the previous one.
        int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
        // For 20,30 - 300,41 the steps are max(280, 11) = 280, so 281 pixels; a doubled pixel at a
        // stair step would raise the count.
        EXPECT_EQ(static_cast<int>(pa.size()), steps + 1);
        for (const auto& [x, y] : pa) {
            // A line of a single point has no neighbour to find.
            if (pa.size() == 1) break;
            bool neighbour = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && pa.count({x + dx, y + dy})) neighbour = true;
            EXPECT_TRUE(neighbour) << x << "," << y;
        }
    }
}

TEST_F(Lines, ClippedAtTheEdgesLikeTheVisiblePartOfTheWholeLine) {
    fb.setColor(2);
    fb.line(-1000, 100, 2000, 100);
    EXPECT_EQ(countColour(fb, 2), kWidth);
    Framebuffer far;
    far.initGraph();
    far.setColor(2);
    // Both differences are 65535, more than a signed 16-bit value holds. The slope is exactly 1,
    // so the visible part must still be the pixels (i, i), and the shorter screen side limits them
    // to kHeight.
    far.line(-32768, -32768, 32767, 32767);  // the extremes of the 16-bit coordinates
    for (int i = 0; i < kHeight; ++i) EXPECT_EQ(far.getPixel(i, i), 2);
    EXPECT_EQ(countColour(far, 2), kHeight);
}

// ---- rectangles and bars -----------------------------------------------------------------------

using Figures = Fresh;

TEST_F(Figures, RectangleIsAnOutlineWithCornersInAnyOrder) {
    fb.setColor(14);
    fb.rectangle(50, 60, 10, 20);
    EXPECT_EQ(fb.getPixel(10, 20), 14);
    EXPECT_EQ(fb.getPixel(50, 60), 14);
    EXPECT_EQ(fb.getPixel(10, 60), 14);
    EXPECT_EQ(fb.getPixel(50, 40), 14);
    EXPECT_EQ(fb.getPixel(30, 40), 0);   // inside stays
    EXPECT_EQ(fb.getPixel(51, 40), 0);
    // Both ends are inclusive, so columns 10 to 50 and rows 20 to 60 are 41 pixels each. The two
    // columns add only 39 each, as their corners already belong to the rows.
    EXPECT_EQ(countColour(fb, 14), 2 * 41 + 2 * 39);
}

TEST_F(Figures, BarFillsInclusiveInTheFillColourWithoutOutline) {
    fb.setColor(1);
    fb.setFillStyle(FS_SOLID, 5);
    fb.bar(30, 40, 20, 10);
    // Columns 20 to 30 are 11 pixels and rows 10 to 40 are 31, giving 341. Drawing colour 1 must
    // not appear at all, which tells a bar from a filled rectangle with an outline.
    EXPECT_EQ(countColour(fb, 5), 11 * 31);
    EXPECT_EQ(countColour(fb, 1), 0);
    EXPECT_EQ(fb.getPixel(20, 10), 5);
    EXPECT_EQ(fb.getPixel(30, 40), 5);
    EXPECT_EQ(fb.getPixel(31, 40), 0);

    fb.setFillStyle(FS_SOLID, 3);
    fb.bar(-5000, -5000, 5000, 5000);  // the built-ins' whole-screen fills overshoot freely
    EXPECT_EQ(countColour(fb, 3), kWidth * kHeight);
    // The empty style paints index 0 and ignores the colour given with it; otherwise the 3 from
    // the previous bar would remain.
    fb.setFillStyle(FS_EMPTY, 3);
    fb.bar(0, 0, 9, 9);
    EXPECT_EQ(fb.getPixel(5, 5), 0);
}

// ---- circles -----------------------------------------------------------------------------------

using Circles = Fresh;

TEST_F(Circles, OutlineAtTheRadiusSymmetricAndClosed) {
    fb.setColor(12);
    fb.circle(100, 100, 50);
    for (auto [x, y] : {Point{150, 100}, Point{50, 100}, Point{100, 150}, Point{100, 50}})
        EXPECT_EQ(fb.getPixel(x, y), 12) << x << "," << y;
    EXPECT_EQ(fb.getPixel(100, 100), 0);
    for (const auto& [x, y] : pixelsOf(fb, 12)) {
        double d = std::hypot(x - 100, y - 100);
        // The outline sits on whole pixels, so it can only come near the radius; the tolerance
        // leaves room for rounding but not for a circle one pixel too large or small.
        EXPECT_NEAR(d, 50.0, 0.75) << x << "," << y;
        // Mirroring about column 100 and swapping x with y, demanded of every outline pixel,
        // together imply the symmetry of all eight octants.
        EXPECT_EQ(fb.getPixel(200 - x, y), 12);
        EXPECT_EQ(fb.getPixel(y, x), 12);  // the centre lies on the diagonal
    }
    // Closed for a 4-connected fill: filling the inside leaves the outside alone.
    fb.setFillStyle(FS_SOLID, 9);
    fb.floodFill(100, 100, 12);
    EXPECT_EQ(fb.getPixel(100, 100), 9);
    // Row 49 is directly above the topmost outline pixel at row 50, so a leak there would show at
    // once.
    EXPECT_EQ(fb.getPixel(100, 49), 0);
    EXPECT_EQ(fb.getPixel(0, 0), 0);
    // A lower bound, not an exact area: 3.0 * 48 * 48 is 6912, while a disc of radius 48 has about
    // 7238 pixels.
    EXPECT_GT(countColour(fb, 9), static_cast<int>(3.0 * 48 * 48));
}

TEST_F(Circles, DegenerateAndOffScreenRadii) {
    fb.setColor(7);
    fb.circle(10, 10, 0);
    EXPECT_EQ(pixelsOf(fb, 7), (std::set<Point>{{10, 10}}));
    // The count stays at the one pixel left by radius 0, so a negative radius neither draws nor is
    // taken as its absolute value.
    fb.circle(10, 10, -3);
    EXPECT_EQ(countColour(fb, 7), 1);
    // The screen corners are 400 pixels from this centre, far inside a radius of 1000.
    fb.circle(320, 240, 1000);  // wholly outside the screen
    EXPECT_EQ(countColour(fb, 7), 1);
    fb.circle(0, 0, 100);       // a quarter is visible
    EXPECT_EQ(fb.getPixel(100, 0), 7);
    EXPECT_EQ(fb.getPixel(0, 100), 7);
}

// ---- flood fill --------------------------------------------------------------------------------

using Fill = Fresh;

TEST_F(Fill, StaysInsideAClosedOutlineAndLeaksThroughAGap) {
    fb.setColor(15);
    fb.rectangle(100, 100, 200, 200);
    fb.setFillStyle(FS_SOLID, 4);
    fb.floodFill(150, 150, 15);
    // The sides at 100 and 200 are not filled, which leaves 101 to 199, 99 pixels each way.
    EXPECT_EQ(countColour(fb, 4), 99 * 99);
    EXPECT_EQ(fb.getPixel(99, 150), 0);

    Framebuffer gap;
    gap.initGraph();
    gap.setColor(15);
    gap.rectangle(100, 100, 200, 200);
    gap.putPixel(200, 150, 0);  // one pixel missing from the right side
    gap.setFillStyle(FS_SOLID, 4);
    gap.floodFill(150, 150, 15);
    EXPECT_EQ(gap.getPixel(0, 0), 4);
    EXPECT_EQ(gap.getPixel(639, 479), 4);
    // The outline had 400 pixels and the gap takes one, so the fill must cover everything but 399,
    // both inside and outside.
    EXPECT_EQ(countColour(gap, 4), kWidth * kHeight - countColour(gap, 15));
}

TEST_F(Fill, DiagonalLineHoldsA4ConnectedFill) {
    fb.setColor(2);
    fb.line(0, 0, 479, 479);
    fb.line(479, 479, 639, 479);
    fb.setFillStyle(FS_SOLID, 6);
    fb.floodFill(400, 10, 2);
    EXPECT_EQ(fb.getPixel(400, 10), 6);
    EXPECT_EQ(fb.getPixel(10, 400), 0);
    // (1,0) and (0,1) touch only at their corners, across the diagonal. A fill that also stepped
    // diagonally would pass between them.
    EXPECT_EQ(fb.getPixel(1, 0), 6);
    EXPECT_EQ(fb.getPixel(0, 1), 0);
}

TEST_F(Fill, SeedOnTheBorderOrOffScreenFillsNothing) {
    fb.setColor(15);
    fb.rectangle(10, 10, 20, 20);
    fb.setFillStyle(FS_SOLID, 4);
    fb.floodFill(10, 15, 15);
    // These three seeds lie just one pixel off the screen. Clamping them to the nearest edge pixel
    // would start a fill outside the rectangle, where nothing stops it.
    fb.floodFill(-1, 5, 15);
    fb.floodFill(640, 5, 15);
    fb.floodFill(5, 480, 15);
    EXPECT_EQ(countColour(fb, 4), 0);
}

TEST_F(Fill, OverwritesOtherColoursAndTheFillColourItself) {
    // The area already holds pixels of the fill colour (and of others): the fill must still
    // reach every pixel and end.
    fb.setColor(15);
    fb.rectangle(0, 0, 100, 100);
    fb.setColor(4);
    fb.line(1, 50, 99, 50);   // a wall of the fill colour across the area
    fb.setColor(9);
    fb.circle(50, 25, 10);
    fb.setFillStyle(FS_SOLID, 4);
    fb.floodFill(50, 80, 15);
    // Only colour 15 stops the fill. Taking pixels of colour 4 as already visited would halt it at
    // row 50, below rows 1 to 49, and the circle in colour 9 must be painted over as well.
    EXPECT_EQ(countColour(fb, 4), 99 * 99);
}

TEST_F(Fill, ASeedInsideTheLastFilledAreaFillsAgain) {
    // The marks of one fill must not stop the next: after a new screen, the same area again.
    fb.setColor(15);
    fb.rectangle(100, 100, 200, 200);
    fb.setFillStyle(FS_SOLID, 4);
    fb.floodFill(150, 150, 15);
    fb.initGraph();
    fb.setColor(15);
    fb.rectangle(100, 100, 200, 200);
    // A colour other than the first fill's keeps the two results apart in the count.
    fb.setFillStyle(FS_SOLID, 5);
    fb.floodFill(150, 150, 15);
    EXPECT_EQ(countColour(fb, 5), 99 * 99);
}

TEST_F(Fill, MazeFillsWithoutRecursionDepth) {
    // A serpentine corridor one pixel wide: a recursive fill would go ~150,000 calls deep.
    fb.setColor(1);
    // Walls stand on the odd columns and the corridor runs along the even ones. The wall at x = 1
    // opens at the bottom (1 / 2 = 0, even), the one at x = 3 at the top (3 / 2 = 1, odd), so each
    // column must be walked to its full height before the next is reached.
    for (int x = 1; x < kWidth; x += 2) {
        fb.line(x, 0, x, kMaxY);
        fb.putPixel(x, (x / 2) % 2 ? 0 : kMaxY, 0);  // the corridor turns at alternate ends
    }
    fb.setFillStyle(FS_SOLID, 13);
    fb.floodFill(0, 0, 1);
    EXPECT_EQ(fb.getPixel(kMaxX - 1, 240), 13);
    // The last wall, at column 639, has an opening too. No pixel of index 0 may remain, there or
    // in the corridor.
    EXPECT_EQ(countColour(fb, 0), 0);
}

// ---- colours, modes, result codes ------------------------------------------------------------------

TEST(Colours, BackgroundIsWhatIndexZeroShows) {
    Framebuffer fb;
    fb.initGraph();
    EXPECT_EQ(fb.getColor(), 15);
    EXPECT_EQ(fb.getBkColor(), 0);
    uint64_t v = fb.version();
    fb.setBkColor(1);
    EXPECT_GT(fb.version(), v);  // the display must show the change
    EXPECT_EQ(fb.getBkColor(), 1);
    // Only the colour shown for index 0 changes; the stored indices do not. Index 0 and index 1
    // now look alike but remain distinct pixels.
    EXPECT_EQ(fb.getPixel(3, 3), 0);
    EXPECT_EQ(fb.shownColour(0), kVgaPalette[1]);
    EXPECT_EQ(fb.shownColour(1), kVgaPalette[1]);
    EXPECT_EQ(fb.shownColour(6), (Rgb{0xAA, 0x55, 0x00}));  // brown, not dark yellow
    std::vector<uint32_t> argb(kWidth * kHeight);
    fb.picture().toArgb(argb.data());
    // The layout is alpha, red, green, blue from the top byte down, with alpha always full here;
    // the pixel's index 0 comes out as the background's blue.
    EXPECT_EQ(argb[0], 0xFF0000AAu);
    fb.initGraph();
    EXPECT_EQ(fb.getBkColor(), 0);
}

TEST(Modes, ResultCodesAndTheirTexts) {
    Framebuffer fb;
    EXPECT_FALSE(fb.isOpen());
    EXPECT_GE(fb.registerDriver(), 0);
    fb.initGraph();
    EXPECT_TRUE(fb.isOpen());
    EXPECT_EQ(fb.graphResult(), GR_OK);
    fb.closeGraph();
    EXPECT_FALSE(fb.isOpen());

    // The first value makes registering the driver fail, the second is the result the next start
    // reports.
    fb.injectFaults(-1, GR_NOT_DETECTED);
    EXPECT_LT(fb.registerDriver(), 0);
    EXPECT_EQ(fb.graphResult(), GR_INVALID_DRIVER);
    EXPECT_EQ(fb.graphResult(), GR_OK);  // reading the code resets it
    // The mode was closed above, so a failed start must leave it closed and put its own code where
    // the earlier one was read and reset.
    fb.initGraph();
    EXPECT_FALSE(fb.isOpen());
    EXPECT_EQ(fb.graphResult(), GR_NOT_DETECTED);
    fb.initGraph();  // the fault was for one start only
    EXPECT_TRUE(fb.isOpen());

    EXPECT_EQ(graphErrorMsg(GR_OK), platform::utf8ToCp866("Нет ошибки"));
    for (int code : {GR_NOT_INITIALISED, GR_NOT_DETECTED, GR_INVALID_DRIVER, GR_NO_MEMORY})
        EXPECT_NE(graphErrorMsg(code), graphErrorMsg(GR_OK)) << code;
    // A code without a text of its own still gets a message, one that carries the number.
    EXPECT_NE(graphErrorMsg(-77).find("-77"), std::string::npos);
}

TEST(Modes, EnteringAgainClearsTheScreenAndColours) {
    Framebuffer fb;
    fb.initGraph();
    fb.setColor(3);
    fb.setFillStyle(FS_SOLID, 2);
    fb.putPixel(1, 1, 9);
    fb.initGraph();
    EXPECT_EQ(fb.getPixel(1, 1), 0);
    EXPECT_EQ(fb.getColor(), 15);
    EXPECT_EQ(fb.fillColor(), 15);
}

// ---- text and the font -------------------------------------------------------------------------

TEST(Text, GlyphPixelsInTheDrawingColourOnly) {
    Framebuffer fb;
    fb.initGraph();
    fb.setFillStyle(FS_SOLID, 1);
    // The text goes over a bar of colour 1 so that clear glyph bits can be checked too: they must
    // leave the 1 in place, not paint index 0.
    fb.bar(0, 0, 100, 20);
    fb.setColor(14);
    const std::string text = platform::utf8ToCp866("Aж");
    fb.outTextXY(10, 5, text);
    for (int i = 0; i < 2; ++i) {
        // CP866 has one byte per character, so text[i] is the i-th character; in UTF-8 the second
        // letter would take two bytes. Bit 0x80 is a glyph's leftmost column.
        const uint8_t* g = glyph8x8(static_cast<uint8_t>(text[i]));
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                EXPECT_EQ(fb.getPixel(10 + 8 * i + c, 5 + r), (g[r] & (0x80 >> c)) ? 14 : 1)
                    << "char " << i << " row " << r << " col " << c;
    }
    EXPECT_EQ(fb.getPixel(26, 5), 1);  // nothing past the text
    EXPECT_EQ(Framebuffer::textWidth(text), 16);
    fb.outTextXY(636, 476, "W");  // clipped, not wrapped
    // The glyph needs columns 636 to 643. If column 640 of row 476 ran on in memory, it would land
    // at column 0 of row 477, the pixel checked here.
    EXPECT_EQ(fb.getPixel(0, 477), 0);
}

TEST(Font, EveryCodeHasAGlyphAndLettersDiffer) {
    std::set<std::array<uint8_t, 8>> seen;
    for (int code = 0; code < 256; ++code) {
        const uint8_t* g = glyph8x8(static_cast<uint8_t>(code));
        std::array<uint8_t, 8> a{};
        std::copy(g, g + 8, a.begin());
        bool blank = a == std::array<uint8_t, 8>{};
        bool shouldBeBlank = code == 0x00 || code == 0x20 || code == 0xFF;
        EXPECT_EQ(blank, shouldBeBlank) << std::hex << code;
        seen.insert(a);
    }
    // The Cyrillic letters that look like Latin ones share their glyphs, and only those.
    auto same = [](const char* utf8a, char latin) {
        uint8_t c = static_cast<uint8_t>(platform::utf8ToCp866(utf8a)[0]);
        return std::equal(glyph8x8(c), glyph8x8(c) + 8, glyph8x8(static_cast<uint8_t>(latin)));
    };
    EXPECT_TRUE(same("А", 'A'));
    EXPECT_TRUE(same("р", 'p'));
    // П and И resemble a Latin N closely enough to be confused, but need drawings of their own.
    EXPECT_FALSE(same("П", 'N'));
    EXPECT_FALSE(same("И", 'N'));
    // Every other glyph is a drawing of its own: 256 codes, less two more blanks and the 18
    // Cyrillic letters shared with Latin ones.
    EXPECT_EQ(seen.size(), 256u - 2 - 18);
}

TEST(Font, BoxDrawingStrokesReachTheEdgesTheyName) {
    // Up, down, left, right: 0 none, 1 single (row or column 3), 2 double (2 and 4).
    struct Case { const char* ch; int up, down, left, right; };
    const Case cases[] = {
        {"│", 1, 1, 0, 0}, {"─", 0, 0, 1, 1}, {"┼", 1, 1, 1, 1}, {"║", 2, 2, 0, 0},
        {"═", 0, 0, 2, 2}, {"╬", 2, 2, 2, 2}, {"╔", 0, 2, 0, 2}, {"╝", 2, 0, 2, 0},
        {"╤", 0, 1, 2, 2}, {"╟", 2, 2, 0, 1}, {"╕", 0, 1, 2, 0}, {"┘", 1, 0, 1, 0},
        {"╫", 2, 2, 1, 1}, {"╪", 1, 1, 2, 2}, {"╙", 2, 0, 0, 1}, {"╒", 0, 1, 0, 2},
    };
    auto bit = [](const uint8_t* g, int col, int row) { return (g[row] & (0x80 >> col)) != 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ch);
        const uint8_t* g = glyph8x8(static_cast<uint8_t>(platform::utf8ToCp866(c.ch)[0]));
        // The probe takes a position from 2 to 4 along one edge of the cell: a column for the top
        // and bottom rows, a row for the left and right columns. For ╔ (0, 2, 0, 2) the bottom row
        // must have columns 2 and 4 set and 3 clear, the right column likewise by rows, and the
        // other two edges none of the three. Agreeing on these positions is what lets strokes of
        // neighbouring cells join.
        auto strokeAt = [&](int weight, auto probe) {
            if (weight == 1) return probe(3) && !probe(2) && !probe(4);
            if (weight == 2) return probe(2) && probe(4) && !probe(3);
            return !probe(2) && !probe(3) && !probe(4);
        };
        EXPECT_TRUE(strokeAt(c.up, [&](int i) { return bit(g, i, 0); }));
        EXPECT_TRUE(strokeAt(c.down, [&](int i) { return bit(g, i, 7); }));
        EXPECT_TRUE(strokeAt(c.left, [&](int i) { return bit(g, 0, i); }));
        EXPECT_TRUE(strokeAt(c.right, [&](int i) { return bit(g, 7, i); }));
    }
    // Corners close: the outer lines of ╔ meet, the inner ones meet, and nothing crosses.
    const uint8_t* corner = glyph8x8(0xC9);
    // bit takes the column first, then the row. (2,2) is where the outer lines meet, (4,4) the
    // inner ones, (3,3) the space between them, and (2,1) lies just above the outer corner.
    EXPECT_TRUE(bit(corner, 2, 2));
    EXPECT_TRUE(bit(corner, 4, 4));
    EXPECT_FALSE(bit(corner, 3, 3));
    EXPECT_FALSE(bit(corner, 2, 1));
    // A double cross keeps its four gaps open in the middle.
    const uint8_t* cross = glyph8x8(0xCE);
    EXPECT_FALSE(bit(cross, 3, 3));
    // Column 3 of row 2 is where the upper horizontal line breaks to let the space between the two
    // vertical lines through.
    EXPECT_FALSE(bit(cross, 3, 2));
    EXPECT_TRUE(bit(cross, 2, 2));
}

}  // namespace
}  // namespace korventa::graphics
