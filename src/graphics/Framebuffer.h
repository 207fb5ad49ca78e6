// The graphics library of the system: the 640 x 480 screen of 16 colours that programs draw on,
// held in memory as one colour index per pixel. It owns the pixels, the drawing, fill and
// background colours, the driver's result code and every drawing operation. The pixels are the
// truth: reading a pixel back, the PNG snapshot and every display show this buffer, never the
// other way round. Nothing here knows about windows or terminals.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Devices.h"

namespace korventa::graphics {

constexpr int kWidth = platform::kPictureWidth;  // the VGA 16-colour mode, as displays show it
constexpr int kHeight = platform::kPictureHeight;
constexpr int kMaxX = kWidth - 1;
constexpr int kMaxY = kHeight - 1;
constexpr int kColours = platform::kPictureColours;  // indices 0..15; 0 is the background
constexpr int kMaxColour = kColours - 1;

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The standard VGA colours of indices 0..15 (levels 00h, 55h, AAh, FFh; brown is AA5500h).
extern const std::array<Rgb, kColours> kVgaPalette;

// Result codes of the driver, as graphResult reports them: 0 is success, failures are negative.
enum GraphResult : int {
    GR_OK = 0,
    GR_NOT_INITIALISED = -1,  // an operation that needs graphics mode was called without it
    GR_NOT_DETECTED = -2,     // no graphics hardware
    GR_INVALID_DRIVER = -3,   // the driver could not be registered
    GR_NO_MEMORY = -4,        // no memory for the screen
};

// The text of a result code, in CP866; an unknown code gets a text that names its number.
std::string graphErrorMsg(int code);

// Fill styles: only solid fills are drawn; the empty style fills with the background colour.
enum FillStyle : uint8_t { FS_EMPTY = 0, FS_SOLID = 1 };

class Framebuffer {
public:
    Framebuffer();

    // --- driver and mode -------------------------------------------------------------------
    // Registering the built-in driver: a negative result is a failure (GR_INVALID_DRIVER).
    int registerDriver();
    // Enters graphics mode: clears the screen to colour 0 and resets the colours (drawing and
    // fill colour 15, solid fill, background 0). Sets the result code; the screen is always
    // there, so only an injected fault makes this fail. Entering again resets again.
    void initGraph();
    void closeGraph();
    bool isOpen() const { return open_; }
    // The result code of the last operation; reading it resets it to GR_OK.
    int graphResult();
    int maxX() const { return kMaxX; }
    int maxY() const { return kMaxY; }

    // Test seam for the error paths of graphics start: the next registerDriver returns
    // `registerResult`, the next initGraph reports `initResult` and stays closed.
    void injectFaults(int registerResult, int initResult) {
        faultRegister_ = registerResult;
        faultInit_ = initResult;
    }

    // --- colours -----------------------------------------------------------------------------
    // Colours are taken modulo 16: the range check belongs to the callers, which report it.
    void setColor(int c);
    int getColor() const { return colour_; }
    // The background colour is what index 0 shows, as a palette display does: pixels keep
    // index 0, and getBkColor returns the colour set here.
    void setBkColor(int c);
    int getBkColor() const { return bkColour_; }
    void setFillStyle(FillStyle style, int c);
    FillStyle fillStyle() const { return fillStyle_; }
    int fillColor() const { return fillColour_; }
    // What an index looks like now (index 0 shows the background colour).
    Rgb shownColour(int index) const;
    std::array<Rgb, kColours> shownPalette() const;

    // --- pixels and figures ----------------------------------------------------------------
    // Coordinates outside the screen are clipped pixel by pixel, so a figure may reach beyond
    // the edges (the full-screen extensions of the built-ins do).
    void putPixel(int x, int y, int c);
    int getPixel(int x, int y) const;  // 0 outside the screen
    // Both end points are drawn; the same pixels whichever end comes first. Drawing colour.
    void line(int x1, int y1, int x2, int y2);
    // Outline in the drawing colour; the corners may come in any order.
    void rectangle(int x1, int y1, int x2, int y2);
    // Midpoint circle outline in the drawing colour. Radius 0 is the centre pixel; a negative
    // radius draws nothing.
    void circle(int x, int y, int r);
    // Filled rectangle in the fill style and colour, without outline; corners in any order.
    void bar(int x1, int y1, int x2, int y2);
    // Fills the 4-connected area around the seed that has no pixel of the border colour, in
    // the fill style and colour. A seed outside the screen or on the border fills nothing.
    void floodFill(int x, int y, int border);
    // Text in CP866 with the 8 x 8 font, the point being the top left of the first character;
    // only the glyphs' set pixels are drawn, in the drawing colour.
    void outTextXY(int x, int y, std::string_view text);
    static int textWidth(std::string_view text) { return static_cast<int>(text.size()) * 8; }
    static int textHeight() { return 8; }

    // --- for displays, snapshots and tests ---------------------------------------------------
    const uint8_t* pixels() const { return pixels_.data(); }  // row-major, kWidth per row
    // Grows on every change that shows (pixels or the background colour), so a display can
    // tell whether it has anything new to present.
    uint64_t version() const { return version_; }
    // The picture a display shows: the pixels and the colours they show now.
    platform::PixelFrame picture() const;

private:
    bool inside(int x, int y) const { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }
    void plot(int x, int y, uint8_t c) {
        if (inside(x, y)) pixels_[static_cast<size_t>(y) * kWidth + x] = c;
    }
    void hline(int x1, int x2, int y, uint8_t c);  // clipped, x1 <= x2
    uint8_t fillIndex() const { return fillStyle_ == FS_SOLID ? fillColour_ : 0; }

    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> seen_;        // flood fill's visited marks, kept to avoid reallocating
    std::vector<int32_t> fillStack_;   // flood fill's pending spans
    bool open_ = false;
    int result_ = GR_OK;
    uint8_t colour_ = kMaxColour;
    uint8_t bkColour_ = 0;
    uint8_t fillColour_ = kMaxColour;
    FillStyle fillStyle_ = FS_SOLID;
    uint64_t version_ = 0;
    int faultRegister_ = 0;
    int faultInit_ = GR_OK;
};

}  // namespace korventa::graphics
