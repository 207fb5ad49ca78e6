// Where the graphics screen is shown: the narrow interface of the displays (a desktop window,
// the terminal's own pictures, or nothing) and the choice between them. A display only shows
// the pictures it is given; it never holds pixels of its own that the system reads back.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Devices.h"

namespace korventa::platform {

// What is actually showing the picture.
enum class DisplayKind : uint8_t {
    None,     // nowhere: the program may draw and read pixels, and snapshots still work
    Window,   // a desktop window
    Kitty,    // the terminal, through the kitty graphics protocol
    Sixel,    // the terminal, as sixel images
    Symbols,  // the terminal, as coloured character cells
};

// What the user asked for. Auto takes a desktop window when there is a desktop, else the
// terminal's best way of showing pictures, else none. Window and the terminal choices are
// taken as asked, also where auto would not pick them (a window on SDL's invisible drivers,
// symbols inside a multiplexer), because that is what tests and odd setups need.
enum class DisplayChoice : uint8_t { Auto, Window, Terminal, Kitty, Sixel, Symbols, None };

// Parses "auto", "window", "terminal", "kitty", "sixel", "symbols" or "none" (the values of
// --graphics= and of KORVENTA_GRAPHICS). False for anything else.
bool parseDisplayChoice(std::string_view text, DisplayChoice& out);
const char* displayKindName(DisplayKind kind);

// The display choice from the option's value (empty when not given) and the environment
// variable; a value that is not understood counts as not given and is named in `bad`.
// Choosing the display: the --graphics= option, else the environment variable
// KORVENTA_GRAPHICS, else auto. Values: auto (a desktop window when DISPLAY or WAYLAND_DISPLAY
// names a desktop that SDL reaches, else the terminal, else none), window, terminal (kitty,
// sixel or symbols as the terminal allows), kitty, sixel, symbols, none.
DisplayChoice resolveDisplayChoice(const std::string& optionValue, std::string* bad = nullptr);

class GraphicsDisplay {
public:
    virtual ~GraphicsDisplay() = default;
    virtual DisplayKind kind() const = 0;
    // Graphics mode begins: the window appears, or the terminal gives its text area over to
    // the picture.
    virtual void show() = 0;
    virtual void present(const PixelFrame& frame) = 0;
    // Graphics mode ends: the window disappears or the terminal's pictures are removed. The
    // text screen must then be drawn again in full by its owner.
    virtual void hide() = 0;
    // A line of text (CP866) to show with the picture until it is hidden; true when the
    // display shows it as text, false when it must be drawn into the picture instead. It
    // appears with the next present.
    virtual bool caption(const std::string& text) { (void)text; return false; }
    // Reads the display's own events; keys typed into it are appended in DOS codes.
    virtual void pump(std::deque<KeyCode>& keys) { (void)keys; }
    // The shortest time between two presents: frames to a terminal are large.
    virtual int presentIntervalMs() const { return 40; }
};

// The libraries the displays draw with, as the dynamic loader names them. Each is loaded when
// its display is about to open, not at start-up: most runs never draw.
inline constexpr char kSdlLibrary[] = "libSDL2-2.0.so.0";
inline constexpr char kChafaLibrary[] = "libchafa.so.0";

// A desktop window through SDL2 (loaded from `library`), or null (with the reason) when SDL is
// not built in, cannot be loaded, cannot start, or — with `needDesktop` — started only an
// invisible driver because no desktop is there.
std::unique_ptr<GraphicsDisplay> makeWindowDisplay(bool needDesktop, std::string* why,
                                                   const char* library = kSdlLibrary);

// The terminal on `fd` through libchafa (loaded from `library`). `choice` is Auto or Terminal
// (the best the terminal allows), or Kitty, Sixel or Symbols as asked. Null (with the reason)
// when chafa is not built in or cannot be loaded, `fd` is no terminal, or the terminal can
// show no pictures at all.
std::unique_ptr<GraphicsDisplay> makeTerminalDisplay(DisplayChoice choice, int fd, std::string* why,
                                                     const char* library = kChafaLibrary);

// The display for a choice, deciding Auto as described above; never null (None at worst).
// `why` collects the reasons the better displays were passed over.
std::unique_ptr<GraphicsDisplay> chooseDisplay(DisplayChoice choice, int terminalFd, std::string* why);

// The display that shows nothing.
std::unique_ptr<GraphicsDisplay> makeNoDisplay();

}  // namespace korventa::platform
