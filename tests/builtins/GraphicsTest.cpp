// The graphics built-ins on the framebuffer: the classes of ЛИНИЯ's sixteen unbound-argument
// sums, the rules that leave a figure unfilled, 16-bit coordinates, ТЕКСТ's prompt, and the
// errors of starting graphics mode. The figures pixel by pixel are in the transcripts.
#include <gtest/gtest.h>

#include <string>

#include "../support/TestInterpreter.h"
#include "graphics/Framebuffer.h"
#include "graphics/GraphicsDevice.h"

namespace korventa {
namespace {

using graphics::kHeight;
using graphics::kWidth;

constexpr long kScreen = long(kWidth) * kHeight;

// Queries typed at the prompt, one run, on a device that shows nothing.
struct GraphicsRun {
    testing::TestInterpreter t;
    graphics::GraphicsDevice dev{[] {
        graphics::GraphicsOptions o;
        o.display = platform::DisplayChoice::None;
        return o;
    }()};

    GraphicsRun() { t.in->graphicsDevice = &dev; }

    // Each line of `queries` is typed and ended with Enter; the run ends when they are used up.
    // The screen's text, in CP866 as written.
    std::string run(const std::string& queries) {
        std::string keys;
        for (char c : platform::utf8ToCp866(queries)) keys += c == '\n' ? '\r' : c;
        t.keys.keys = keys;
        t.sink.text.clear();
        t.buffer.lines = {""};
        t.in->runTopLevel(RunMode{});
        return t.sink.text;
    }

    long count(int colour) const {
        const uint8_t* p = dev.fb().pixels();
        long n = 0;
        for (long i = 0; i < kScreen; ++i) n += p[i] == colour;
        return n;
    }
};

bool shows(const std::string& screenText, const std::string& utf8) {
    return screenText.find(platform::utf8ToCp866(utf8)) != std::string::npos;
}

std::string lineGoal(int sum) {
    // Corners whose edges leave the seeds beside them open, whichever sum.
    const char* bound[4] = {"100", "200", "400", "250"};
    const char* unbound[4] = {"_A", "_B", "_C", "_D"};
    std::string g = "ЛИНИЯ(";
    for (int i = 0; i < 4; ++i) g += std::string(sum & (1 << i) ? unbound[i] : bound[i]) + ", ";
    return g + "5)";
}

TEST(GraphicsLine, EverySumDrawsItsFigureAndLeavesTheColourSet) {
    // Per sum: a point that the figure covers and one beside it that stays empty (none for
    // the whole screen). The corners are (100, 200) and (400, 250).
    struct Figure {
        int inX, inY, outX, outY;
    } figures[16] = {
        {100, 200, 100, 201},  // 0: the line
        {346, 216, 346, 300},  // 1: triangle on y 200 with apex (400, 250)
        {200, 243, 500, 240},  // 2: triangle on x 100 with apex (400, 250)
        {},                    // 3: the whole screen
        {246, 233, 246, 100},  // 4: triangle on y 250 with apex (100, 200)
        {320, 225, 320, 100},  // 5: band y 200..250
        {150, 250, 600, 20},   // 6: four sides around (100, 250)
        {},                    // 7: the whole screen
        {300, 226, 50, 240},   // 8: triangle on x 400 with apex (100, 200)
        {450, 220, 20, 20},    // 9: four sides around (400, 200)
        {250, 240, 50, 240},   // 10: band x 100..400
    };  // 11 to 15: the whole screen
    for (int sum = 0; sum < 16; ++sum) {
        SCOPED_TRACE("sum " + std::to_string(sum));
        GraphicsRun r;
        std::string out = r.run("?- ГРАФИКА, " + lineGoal(sum) + ", ЦВЕТ(_F, _), write(f(_F)), fail.\n");
        EXPECT_TRUE(shows(out, "f(5)"));
        const graphics::Framebuffer& fb = r.dev.fb();
        const Figure& f = figures[sum];
        if (f.inX == 0) {
            EXPECT_EQ(r.count(5), kScreen);
            continue;
        }
        EXPECT_EQ(fb.getPixel(f.inX, f.inY), 5);
        EXPECT_EQ(fb.getPixel(f.outX, f.outY), 0);
        if (sum == 0) EXPECT_EQ(r.count(5), 301);  // x-major, both ends
        else EXPECT_GT(r.count(5), 5000);          // filled, not only outlined
    }
}

TEST(GraphicsLine, LevelEndsDrawTheOutlineOnly) {
    struct Case {
        const char* goal;
        long pixels;  // all on one row or column
    } cases[] = {
        {"ЛИНИЯ(_A, 200, 320, 200, 5)", kWidth},   // sum 1
        {"ЛИНИЯ(100, _A, 100, 240, 5)", kHeight},  // sum 2
        {"ЛИНИЯ(320, 200, _A, 200, 5)", kWidth},   // sum 4
        {"ЛИНИЯ(100, 240, 100, _A, 5)", kHeight},  // sum 8
        {"ЛИНИЯ(_A, 200, _B, 200, 5)", kWidth},    // sum 5
        {"ЛИНИЯ(100, _A, 100, _B, 5)", kHeight},   // sum 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goal);
        GraphicsRun r;
        r.run(std::string("?- ГРАФИКА, ") + c.goal + ", fail.\n");
        EXPECT_EQ(r.count(5), c.pixels);
    }
}

TEST(GraphicsCoordinates, SumsAndNeighboursWrapAsSixteenBitIntegers) {
    // (-32768 + -32767) wraps to 1, halved 0: the seed of the band lands on the screen, whose
    // border lies far outside it, and the fill takes the whole screen.
    GraphicsRun band;
    band.run("?- ГРАФИКА, _P is 0 - 32767 - 1, _Q is 0 - 32767, ЛИНИЯ(_P, _A, _Q, _B, 5), fail.\n");
    EXPECT_EQ(band.count(5), kScreen);
    // 32767 + 1 wraps to -32768: the bar from y 32766 up to it covers every row.
    GraphicsRun bar;
    bar.run("?- ГРАФИКА, ОКРУЖ(_X, 32767, 1, 6), fail.\n");
    EXPECT_EQ(bar.count(6), kScreen);
}

TEST(GraphicsText, PromptAtHundredAndTwentyAboveTheBottomInTheDrawingColourAfterAKey) {
    GraphicsRun r;
    std::string out = r.run("?- ГРАФИКА, ЦВЕТ(14, _), ТЕКСТ, write(back).\nz\n");
    graphics::Framebuffer want;
    want.initGraph();
    want.setColor(14);
    want.outTextXY(100, graphics::kMaxY - 20,
                   platform::utf8ToCp866("Для возврата в текстовый режим нажмите любую клавишу"));
    const uint8_t* got = r.dev.fb().pixels();
    long differ = 0;
    for (long i = 0; i < kScreen; ++i) differ += got[i] != want.pixels()[i];
    EXPECT_EQ(differ, 0);
    EXPECT_GT(r.count(14), 0);
    EXPECT_FALSE(r.dev.isOpen());
    // The key went to the wait: the line after the query is the Enter alone.
    EXPECT_TRUE(shows(out, "back"));
    EXPECT_FALSE(shows(out, "z"));
}

TEST(GraphicsStart, DriverAndInitialisationFaultsAreReportedAndTheNextStartWorks) {
    GraphicsRun noDriver;
    noDriver.dev.fb().injectFaults(graphics::GR_INVALID_DRIVER, graphics::GR_OK);
    std::string out = noDriver.run("?- ГРАФИКА.\n?- ГРАФИКА, ТОЧКА(1, 1, 2), ТОЧКА(1, 1, _C).\n");
    EXPECT_TRUE(shows(out, "    Ошибка  150\r\n\r\nНельзя работать с графикой\r\n"));
    EXPECT_TRUE(shows(out, "_C = 2"));

    GraphicsRun noScreen;
    noScreen.dev.fb().injectFaults(0, graphics::GR_NOT_DETECTED);
    out = noScreen.run("?- ГРАФИКА.\n?- ТОЧКА(1, 1, 2).\n");
    std::string message = platform::cp866ToUtf8(graphics::graphErrorMsg(graphics::GR_NOT_DETECTED));
    EXPECT_TRUE(shows(out, "    Ошибка  151\r\n\r\nОшибка графики\r\n\r\n\r\n" + message + "\r\n"));
    // Graphics mode did not start: the next drawing is refused.
    EXPECT_TRUE(shows(out, "    Ошибка  161"));
}

}  // namespace
}  // namespace korventa
