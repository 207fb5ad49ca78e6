/*
 * Draws into a buffer of one colour index per pixel; real colours come in only when a shown
 * colour, palette or picture is asked for. Lines, figures and text write through plot or hline,
 * which clip, so their own arithmetic may run beyond the screen. A drawing call raises the version
 * once after its last pixel, and a display compares that number to notice new content. The buffer
 * exists from construction on, so drawing and reading work on it whether or not graphics mode is
 * open.
 */
#include "graphics/Framebuffer.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/Font8x8.h"
#include "platform/Cp866.h"

namespace korventa::graphics {

const std::array<Rgb, kColours> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

std::string graphErrorMsg(int code) {
    // Written in UTF-8 here for reading; the system's texts are CP866.
    const char* text = nullptr;
    switch (code) {
    case GR_OK: text = "Нет ошибки"; break;
    case GR_NOT_INITIALISED: text = "Графический режим не установлен"; break;
    case GR_NOT_DETECTED: text = "Графический адаптер не обнаружен"; break;
    case GR_INVALID_DRIVER: text = "Неверный графический драйвер"; break;
    case GR_NO_MEMORY: text = "Недостаточно памяти для графики"; break;
    }
    if (text) return platform::utf8ToCp866(text);
    return platform::utf8ToCp866("Ошибка графики номер " + std::to_string(code));
}

Framebuffer::Framebuffer()
    : pixels_(static_cast<size_t>(kWidth) * kHeight, 0),
      seen_(static_cast<size_t>(kWidth) * kHeight, 0) {}

// An injected fault lasts for one call: the next call returns 0 again. The caller gets the
// injected number itself, while the stored result becomes GR_INVALID_DRIVER for any negative one.
int Framebuffer::registerDriver() {
    int r = faultRegister_;
    faultRegister_ = 0;
    if (r < 0) result_ = GR_INVALID_DRIVER;
    return r;
}

void Framebuffer::initGraph() {
    // A failed start leaves pixels, colours and version as they were, but it does end a session
    // that was open.
    if (faultInit_ != GR_OK) {
        result_ = faultInit_;
        faultInit_ = GR_OK;
        open_ = false;
        return;
    }
    std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
    colour_ = kMaxColour;
    fillColour_ = kMaxColour;
    fillStyle_ = FS_SOLID;
    bkColour_ = 0;
    open_ = true;
    result_ = GR_OK;
    // The count goes on from the previous session instead of restarting, so a number remembered by
    // a display cannot come to stand for a different picture.
    ++version_;
}

void Framebuffer::closeGraph() { open_ = false; }

int Framebuffer::graphResult() {
    int r = result_;
    result_ = GR_OK;
    return r;
}

void Framebuffer::setColor(int c) { colour_ = static_cast<uint8_t>(c & kMaxColour); }

void Framebuffer::setBkColor(int c) {
    uint8_t b = static_cast<uint8_t>(c & kMaxColour);
    // Setting the same colour again must not count as a change, or displays would redraw an
    // identical picture.
    if (b != bkColour_) {
        bkColour_ = b;
        ++version_;
    }
}

void Framebuffer::setFillStyle(FillStyle style, int c) {
    fillStyle_ = style;
    fillColour_ = static_cast<uint8_t>(c & kMaxColour);
}

Rgb Framebuffer::shownColour(int index) const {
    // Masking keeps the index inside the table: 16 becomes 0 and shows the background, -1 becomes
    // 15.
    index &= kMaxColour;
    return kVgaPalette[index == 0 ? bkColour_ : index];
}

std::array<Rgb, kColours> Framebuffer::shownPalette() const {
    std::array<Rgb, kColours> p = kVgaPalette;
    p[0] = kVgaPalette[bkColour_];
    return p;
}

void Framebuffer::putPixel(int x, int y, int c) {
    plot(x, y, static_cast<uint8_t>(c & kMaxColour));
    ++version_;
}

int Framebuffer::getPixel(int x, int y) const {
    return inside(x, y) ? pixels_[static_cast<size_t>(y) * kWidth + x] : 0;
}

void Framebuffer::hline(int x1, int x2, int y, uint8_t c) {
    if (y < 0 || y >= kHeight) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, kMaxX);
    // A span wholly beyond an edge turns inside out when clamped: 700..720 becomes 700..639 and is
    // dropped here.
    if (x1 > x2) return;
    uint8_t* row = &pixels_[static_cast<size_t>(y) * kWidth];
    std::fill(row + x1, row + x2 + 1, c);
}

void Framebuffer::line(int x1, int y1, int x2, int y2) {
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    // Walk from a fixed end (the smaller coordinate of the major axis), so that a line and its
    // reverse are the same pixels: the filled figures of the built-ins close their outlines by
    // drawing edges in either direction.
    if ((dx >= dy && x1 > x2) || (dx < dy && y1 > y2)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Equal coordinates give a step of -1, but that axis never moves: with dx = 0, err stays at
    // -dy, and twice that is never above -dy.
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx - dy;
    int x = x1, y = y1;
    for (;;) {
        plot(x, y, colour_);
        if (x == x2 && y == y2) break;
        // Both tests use the error from before either step, so one pass can move diagonally. From
        // (0,0) to (4,2), err starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2).
        int e2 = 2 * err;
        if (e2 > -dy) { err -= dy; x += sx; }
        if (e2 < dx) { err += dx; y += sy; }
    }
    ++version_;
}

void Framebuffer::rectangle(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    hline(x1, x2, y1, colour_);
    hline(x1, x2, y2, colour_);
    // A side that lies off the screen disappears; it is not moved to the screen's edge.
    for (int y = y1; y <= y2; ++y) {
        if (y < 0 || y >= kHeight) continue;
        plot(x1, y, colour_);
        plot(x2, y, colour_);
    }
    ++version_;
}

void Framebuffer::circle(int cx, int cy, int r) {
    if (r < 0) return;
    // Walks one eighth of the circle, from the rightmost point to the diagonal, and mirrors each
    // point into the other seven. The sign of err decides whether x shrinks: for r = 3 the points
    // are (3,0), (3,1), (2,2), and then x falls below y and the loop ends.
    int x = r, y = 0, err = 1 - r;
    while (x >= y) {
        plot(cx + x, cy + y, colour_); plot(cx - x, cy + y, colour_);
        plot(cx + x, cy - y, colour_); plot(cx - x, cy - y, colour_);
        plot(cx + y, cy + x, colour_); plot(cx - y, cy + x, colour_);
        plot(cx + y, cy - x, colour_); plot(cx - y, cy - x, colour_);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
    ++version_;
}

void Framebuffer::bar(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    uint8_t c = fillIndex();
    // Rows are clamped here so that a huge rectangle does not loop over rows nobody sees; hline
    // clamps the columns.
    for (int y = std::max(y1, 0); y <= std::min(y2, kMaxY); ++y) hline(x1, x2, y, c);
    ++version_;
}

void Framebuffer::floodFill(int x, int y, int border) {
    const uint8_t b = static_cast<uint8_t>(border & kMaxColour);
    const uint8_t c = fillIndex();
    auto at = [](int px, int py) { return static_cast<size_t>(py) * kWidth + px; };
    // A pixel is taken once: marks, not colours, stop the walk, since the fill colour may
    // already be inside the area.
    auto open = [&](int px, int py) {
        return !seen_[at(px, py)] && pixels_[at(px, py)] != b;
    };
    // The inside test has to come first, since the border test indexes the buffer. A rejected seed
    // leaves the version alone.
    if (!inside(x, y) || pixels_[at(x, y)] == b) return;
    std::fill(seen_.begin(), seen_.end(), uint8_t{0});  // the marks of the last fill go first
    // Iterative scanline fill: the stack holds one seed per run of open pixels, so the depth
    // stays bounded by the screen, never by the area's shape.
    fillStack_.clear();
    // A seed is packed as y * 640 + x: (5,2) is stored as 1285, which divides back into row 2,
    // column 5.
    fillStack_.push_back(static_cast<int32_t>(at(x, y)));
    while (!fillStack_.empty()) {
        int p = fillStack_.back();
        fillStack_.pop_back();
        int py = p / kWidth, px = p % kWidth;
        // Runs above and below can both seed the same run, so a seed may already be filled by the
        // time it is popped.
        if (!open(px, py)) continue;
        int lx = px, rx = px;
        while (lx > 0 && open(lx - 1, py)) --lx;
        while (rx < kMaxX && open(rx + 1, py)) ++rx;
        for (int i = lx; i <= rx; ++i) {
            seen_[at(i, py)] = 1;
            pixels_[at(i, py)] = c;
        }
        for (int ny : {py - 1, py + 1}) {
            if (ny < 0 || ny >= kHeight) continue;
            // Only the first pixel of each open run is pushed. Under a span 10..20, open pixels at
            // 10..12 and 15..20 give the seeds 10 and 15; a run that reaches beyond the span is
            // widened when its seed is popped.
            bool inRun = false;
            for (int i = lx; i <= rx; ++i) {
                bool o = open(i, ny);
                if (o && !inRun) fillStack_.push_back(static_cast<int32_t>(at(i, ny)));
                inRun = o;
            }
        }
    }
    ++version_;
}

void Framebuffer::outTextXY(int x, int y, std::string_view text) {
    // No code acts as a control character: a line feed draws its glyph and advances 8 pixels like
    // the rest, and long text is clipped at the right edge, not wrapped.
    for (unsigned char ch : text) {
        const uint8_t* g = glyph8x8(ch);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (g[row] & (0x80 >> col)) plot(x + col, y + row, colour_);
        x += 8;
    }
    ++version_;
}

platform::PixelFrame Framebuffer::picture() const {
    platform::PixelFrame frame{pixels_.data(), {}};
    // Each colour is packed with red in bits 16 to 23, green in 8 to 15 and blue lowest, so brown
    // becomes 0xAA5500.
    const auto pal = shownPalette();
    for (int i = 0; i < kColours; ++i)
        frame.palette[i] = (uint32_t{pal[i].r} << 16) | (uint32_t{pal[i].g} << 8) | pal[i].b;
    return frame;
}

}  // namespace korventa::graphics
