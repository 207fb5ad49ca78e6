// The graphics screen shown in the terminal itself, through libchafa: kitty graphics or sixel
// images where the terminal has them, coloured character cells elsewhere, always fitted into
// the 80 x 25 cells of the text screen with the picture's 4:3 kept.
#include "platform/GraphicsDisplay.h"

#ifndef KORVENTA_HAVE_CHAFA

namespace korventa::platform {
std::unique_ptr<GraphicsDisplay> makeTerminalDisplay(DisplayChoice, int, std::string* why, const char*) {
    if (why) *why = "built without chafa";
    return nullptr;
}
}  // namespace korventa::platform

#else

#include <chafa.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Cp866.h"
#include "platform/SharedLibrary.h"

extern char** environ;

namespace korventa::platform {

namespace {

constexpr int kTextCols = 80;  // the text screen that the picture takes the place of
constexpr int kTextRows = 25;
// Cell size assumed when the terminal does not report its pixels: the VGA text cell.
constexpr int kDefaultCellWidth = 8;
constexpr int kDefaultCellHeight = 16;

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;  // the terminal went away; the picture is lost, the run goes on
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The chafa functions the terminal display calls, without their chafa_ prefix: taken from the
// library when the display is about to open, so that the program does not load chafa (and glib
// with it) before it draws.
#define KORVENTA_CHAFA_FUNCTIONS(X)                                                              \
    X(term_db_get_default) X(term_db_detect) X(term_db_get_fallback_info) X(term_info_supplement) \
    X(term_info_have_seq) X(term_info_unref) X(calc_canvas_geometry) X(canvas_config_new)         \
    X(canvas_config_set_geometry) X(canvas_config_set_cell_geometry)                              \
    X(canvas_config_set_pixel_mode) X(canvas_config_set_canvas_mode)                              \
    X(canvas_config_set_symbol_map) X(canvas_config_unref) X(symbol_map_new)                      \
    X(symbol_map_add_by_tags) X(symbol_map_unref) X(canvas_new) X(canvas_draw_all_pixels)         \
    X(canvas_print) X(canvas_unref)

struct Chafa {
#define KORVENTA_CHAFA_POINTER(name) decltype(&::chafa_##name) name = nullptr;
    KORVENTA_CHAFA_FUNCTIONS(KORVENTA_CHAFA_POINTER)
#undef KORVENTA_CHAFA_POINTER
    decltype(&::g_string_free) string_free = nullptr;  // glib's, which chafa loads
};

// False, with the reason, when the library is not installed or lacks one of the functions: a
// chafa older than the one built against.
bool loadChafa(const char* library, Chafa& chafa, std::string* why) {
    SharedLibrary lib;
    if (!lib.open(library, why)) return false;
#define KORVENTA_CHAFA_BIND(name) &&lib.bind(chafa.name, "chafa_" #name, why)
    return lib.bind(chafa.string_free, "g_string_free", why) KORVENTA_CHAFA_FUNCTIONS(KORVENTA_CHAFA_BIND);
#undef KORVENTA_CHAFA_BIND
}

class TerminalDisplay final : public GraphicsDisplay {
public:
    TerminalDisplay(const Chafa& chafa, int fd, DisplayKind kind, ChafaTermInfo* info)
        : chafa_(chafa), fd_(fd), kind_(kind), info_(info) {}
    ~TerminalDisplay() override { chafa_.term_info_unref(info_); }

    DisplayKind kind() const override { return kind_; }
    // Image frames run from tens of kilobytes (sixel) to a megabyte (kitty): fewer of them.
    int presentIntervalMs() const override { return kind_ == DisplayKind::Symbols ? 50 : 100; }

    void show() override {
        shown_ = true;
        caption_.clear();
        // Hide the cursor and clear the text screen the picture stands on.
        const char seq[] = "\x1b[?25l\x1b[0m\x1b[2J";
        writeAll(fd_, seq, sizeof seq - 1);
    }

    void present(const PixelFrame& frame) override {
        if (!shown_) return;
        std::string out = render(frame);
        writeAll(fd_, out.data(), out.size());
    }

    // Letters drawn into a picture of character cells come out as blocks: the symbols show the
    // caption as text on the row below the picture, which gives that row up for it.
    bool caption(const std::string& text) override {
        if (kind_ != DisplayKind::Symbols) return false;
        caption_ = cp866ToUtf8(text);
        return true;
    }

    void hide() override {
        if (!shown_) return;
        shown_ = false;
        caption_.clear();
        std::string seq;
        if (kind_ == DisplayKind::Kitty) seq += "\x1b_Ga=d\x1b\\";  // delete every image shown
        seq += "\x1b[0m\x1b[2J\x1b[H\x1b[?25h";
        writeAll(fd_, seq.data(), seq.size());
    }

private:
    // The VGA colours exactly where the terminal takes direct colour; else the 256-colour
    // cube, whose AFh level is near the VGA's AAh (the 16 ANSI colours are whatever the
    // user's palette makes them, and brown would come out yellow).
    ChafaCanvasMode colourMode() const {
        const char* ct = std::getenv("COLORTERM");
        if (ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0))
            return CHAFA_CANVAS_MODE_TRUECOLOR;
        if (chafa_.term_info_have_seq(info_, CHAFA_TERM_SEQ_SET_COLOR_FG_256)) return CHAFA_CANVAS_MODE_INDEXED_256;
        return CHAFA_CANVAS_MODE_INDEXED_16;
    }

    std::string render(const PixelFrame& frame) {
        int cols = kTextCols, rows = kTextRows;
        int cellW = kDefaultCellWidth, cellH = kDefaultCellHeight;
        struct winsize ws{};
        if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            cols = std::min<int>(cols, ws.ws_col);
            rows = std::min<int>(rows, ws.ws_row);
            if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
                cellW = std::max(1, ws.ws_xpixel / ws.ws_col);
                cellH = std::max(1, ws.ws_ypixel / ws.ws_row);
            }
        }
        if (!caption_.empty() && rows > 1) --rows;  // the caption's row
        int w = cols, h = rows;
        chafa_.calc_canvas_geometry(kPictureWidth, kPictureHeight, &w, &h,
                                    static_cast<float>(cellW) / static_cast<float>(cellH), FALSE, FALSE);

        ChafaCanvasConfig* config = chafa_.canvas_config_new();
        chafa_.canvas_config_set_geometry(config, w, h);
        chafa_.canvas_config_set_cell_geometry(config, cellW, cellH);
        ChafaPixelMode mode = kind_ == DisplayKind::Kitty   ? CHAFA_PIXEL_MODE_KITTY
                              : kind_ == DisplayKind::Sixel ? CHAFA_PIXEL_MODE_SIXELS
                                                            : CHAFA_PIXEL_MODE_SYMBOLS;
        chafa_.canvas_config_set_pixel_mode(config, mode);
        if (mode == CHAFA_PIXEL_MODE_SYMBOLS) {
            chafa_.canvas_config_set_canvas_mode(config, colourMode());
            // Block elements only: every terminal font has them, and they suit pixel art.
            ChafaSymbolMap* symbols = chafa_.symbol_map_new();
            chafa_.symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(
                                                       CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
            chafa_.canvas_config_set_symbol_map(config, symbols);
            chafa_.symbol_map_unref(symbols);
        }
        ChafaCanvas* canvas = chafa_.canvas_new(config);

        rgba_.resize(PixelFrame::size() * 4);
        for (size_t i = 0; i < PixelFrame::size(); ++i) {
            const uint32_t c = frame.rgbAt(i);
            rgba_[4 * i] = static_cast<uint8_t>(c >> 16);
            rgba_[4 * i + 1] = static_cast<uint8_t>(c >> 8);
            rgba_[4 * i + 2] = static_cast<uint8_t>(c);
            rgba_[4 * i + 3] = 0xFF;
        }
        chafa_.canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(),
                                      kPictureWidth, kPictureHeight, kPictureWidth * 4);
        GString* printed = chafa_.canvas_print(canvas, info_);

        std::string out;
        if (kind_ == DisplayKind::Kitty) out += "\x1b_Ga=d\x1b\\";  // the previous frame goes
        // Each row of cells is placed by position: in raw mode a line feed does not return the
        // carriage, and the picture must start at the top left whatever the cursor did.
        std::string_view text(printed->str, printed->len);
        int row = 1;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            out += "\x1b[" + std::to_string(row++) + ";1H";
            out.append(text.substr(start, end - start));
            start = end + 1;
        }
        out += "\x1b[0m";
        if (!caption_.empty()) {
            out += "\x1b[" + std::to_string(rows + 1) + ";1H\x1b[2K" + caption_;
        }
        chafa_.string_free(printed, TRUE);
        chafa_.canvas_unref(canvas);
        chafa_.canvas_config_unref(config);
        return out;
    }

    const Chafa chafa_;
    int fd_;
    DisplayKind kind_;
    ChafaTermInfo* info_;
    bool shown_ = false;
    std::string caption_;  // UTF-8, shown below the picture; empty for none
    std::vector<uint8_t> rgba_;
};

}  // namespace

std::unique_ptr<GraphicsDisplay> makeTerminalDisplay(DisplayChoice choice, int fd, std::string* why,
                                                     const char* library) {
    auto fail = [&](std::string reason) -> std::unique_ptr<GraphicsDisplay> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    if (!isatty(fd)) return fail("no terminal");
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return fail("the terminal shows no pictures");
    // A library that is missing or not the expected one: no pictures in the terminal, as in a
    // build without chafa.
    Chafa chafa;
    std::string reason;
    if (!loadChafa(library, chafa, &reason)) return fail("chafa: " + reason);

    ChafaTermDb* db = chafa.term_db_get_default();
    ChafaTermInfo* info = chafa.term_db_detect(db, environ);
    DisplayKind kind = DisplayKind::Symbols;
    switch (choice) {
    case DisplayChoice::Kitty: kind = DisplayKind::Kitty; break;
    case DisplayChoice::Sixel: kind = DisplayKind::Sixel; break;
    case DisplayChoice::Symbols: kind = DisplayKind::Symbols; break;
    default:
        // A multiplexer passes neither kind of image through to the terminal outside it.
        if (!envSet("TMUX") && !envSet("STY")) {
            if (chafa.term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
                kind = DisplayKind::Kitty;
            else if (chafa.term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
                kind = DisplayKind::Sixel;
        }
        break;
    }
    if (choice != DisplayChoice::Auto && choice != DisplayChoice::Terminal) {
        // Asked for by name: the terminal's entry may not list the protocol, so take chafa's
        // full set of sequences for whatever the entry lacks.
        ChafaTermInfo* all = chafa.term_db_get_fallback_info(db);
        chafa.term_info_supplement(info, all);
        chafa.term_info_unref(all);
    }
    return std::make_unique<TerminalDisplay>(chafa, fd, kind, info);
}

}  // namespace korventa::platform

#endif
