#include "platform/GraphicsDisplay.h"

#ifndef KORVENTA_HAVE_SDL2

namespace korventa::platform {
std::unique_ptr<GraphicsDisplay> makeWindowDisplay(bool, std::string* why, const char*) {
    if (why) *why = "built without SDL2";
    return nullptr;
}
}  // namespace korventa::platform

#else

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "platform/Cp866.h"
#include "platform/GraphicsSdl.h"
#include "platform/SharedLibrary.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVENTA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVENTA_LEAK_CHECKED 1
#endif
#endif

#ifdef KORVENTA_LEAK_CHECKED
// SDL 2 keeps the text of its last error in storage of the calling thread, which it frees only
// for threads it started itself. The interpreter's thread, on which SDL tries the desktop
// drivers and records why each failed (no display), ends with that storage unreachable, and
// no call of the library gives it back (SDL_Quit and SDL_ClearError leave it). The leak checker
// is told so, for what SDL itself allocated only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }
#endif

namespace korventa::platform {

namespace {

// BIOS scan codes of the character keys, by their physical place (SDL scancodes are physical,
// so Alt-X is Alt-X on any layout), with the character that Ctrl gives (0: none).
struct CharKey {
    SDL_Scancode sc;
    uint8_t scan;
    uint8_t ctrlChar;
};
constexpr CharKey kCharKeys[] = {
    {SDL_SCANCODE_Q, 0x10, 0x11}, {SDL_SCANCODE_W, 0x11, 0x17}, {SDL_SCANCODE_E, 0x12, 0x05},
    {SDL_SCANCODE_R, 0x13, 0x12}, {SDL_SCANCODE_T, 0x14, 0x14}, {SDL_SCANCODE_Y, 0x15, 0x19},
    {SDL_SCANCODE_U, 0x16, 0x15}, {SDL_SCANCODE_I, 0x17, 0x09}, {SDL_SCANCODE_O, 0x18, 0x0F},
    {SDL_SCANCODE_P, 0x19, 0x10}, {SDL_SCANCODE_A, 0x1E, 0x01}, {SDL_SCANCODE_S, 0x1F, 0x13},
    {SDL_SCANCODE_D, 0x20, 0x04}, {SDL_SCANCODE_F, 0x21, 0x06}, {SDL_SCANCODE_G, 0x22, 0x07},
    {SDL_SCANCODE_H, 0x23, 0x08}, {SDL_SCANCODE_J, 0x24, 0x0A}, {SDL_SCANCODE_K, 0x25, 0x0B},
    {SDL_SCANCODE_L, 0x26, 0x0C}, {SDL_SCANCODE_Z, 0x2C, 0x1A}, {SDL_SCANCODE_X, 0x2D, 0x18},
    {SDL_SCANCODE_C, 0x2E, 0x03}, {SDL_SCANCODE_V, 0x2F, 0x16}, {SDL_SCANCODE_B, 0x30, 0x02},
    {SDL_SCANCODE_N, 0x31, 0x0E}, {SDL_SCANCODE_M, 0x32, 0x0D},
    {SDL_SCANCODE_1, 0x02, 0}, {SDL_SCANCODE_2, 0x03, 0}, {SDL_SCANCODE_3, 0x04, 0},
    {SDL_SCANCODE_4, 0x05, 0}, {SDL_SCANCODE_5, 0x06, 0}, {SDL_SCANCODE_6, 0x07, 0x1E},
    {SDL_SCANCODE_7, 0x08, 0}, {SDL_SCANCODE_8, 0x09, 0}, {SDL_SCANCODE_9, 0x0A, 0},
    {SDL_SCANCODE_0, 0x0B, 0}, {SDL_SCANCODE_MINUS, 0x0C, 0x1F}, {SDL_SCANCODE_EQUALS, 0x0D, 0},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, 0x1B}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B, 0x1D},
    {SDL_SCANCODE_SEMICOLON, 0x27, 0}, {SDL_SCANCODE_APOSTROPHE, 0x28, 0},
    {SDL_SCANCODE_GRAVE, 0x29, 0}, {SDL_SCANCODE_BACKSLASH, 0x2B, 0x1C},
    {SDL_SCANCODE_COMMA, 0x33, 0}, {SDL_SCANCODE_PERIOD, 0x34, 0}, {SDL_SCANCODE_SLASH, 0x35, 0},
    {SDL_SCANCODE_SPACE, 0x39, 0x20},
    // The keypad gives characters only with Num Lock; without it the text never comes.
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, 0}, {SDL_SCANCODE_KP_MINUS, 0x4A, 0},
    {SDL_SCANCODE_KP_PLUS, 0x4E, 0}, {SDL_SCANCODE_KP_DIVIDE, 0x35, 0},
};

// Keys that are codes by themselves: plain, Shift, Ctrl and Alt forms (scan * 256 + char).
struct CodeKey {
    SDL_Scancode sc;
    KeyCode plain, shift, ctrl, alt;
};
constexpr CodeKey kCodeKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},
    {SDL_SCANCODE_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDL_SCANCODE_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDL_SCANCODE_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {SDL_SCANCODE_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {SDL_SCANCODE_F1, 0x3B00, 0x5400, 0x5E00, 0x6800}, {SDL_SCANCODE_F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {SDL_SCANCODE_F3, 0x3D00, 0x5600, 0x6000, 0x6A00}, {SDL_SCANCODE_F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {SDL_SCANCODE_F5, 0x3F00, 0x5800, 0x6200, 0x6C00}, {SDL_SCANCODE_F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {SDL_SCANCODE_F7, 0x4100, 0x5A00, 0x6400, 0x6E00}, {SDL_SCANCODE_F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {SDL_SCANCODE_F9, 0x4300, 0x5C00, 0x6600, 0x7000}, {SDL_SCANCODE_F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {SDL_SCANCODE_F11, 0x8500, 0x8700, 0x8900, 0x8B00}, {SDL_SCANCODE_F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {SDL_SCANCODE_HOME, 0x4700, 0x4700, 0x7700, 0x9700}, {SDL_SCANCODE_UP, 0x4800, 0x4800, 0x8D00, 0x9800},
    {SDL_SCANCODE_PAGEUP, 0x4900, 0x4900, 0x8400, 0x9900}, {SDL_SCANCODE_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {SDL_SCANCODE_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00}, {SDL_SCANCODE_END, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {SDL_SCANCODE_DOWN, 0x5000, 0x5000, 0x9100, 0xA000}, {SDL_SCANCODE_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0xA100},
    {SDL_SCANCODE_INSERT, 0x5200, 0x5200, 0x9200, 0xA200}, {SDL_SCANCODE_DELETE, 0x5300, 0x5300, 0x9300, 0xA300},
};

// Keypad keys: with Num Lock they type digits (as text), without it they are the movement keys.
struct PadKey {
    SDL_Scancode sc;
    uint8_t scan;
    SDL_Scancode movement;  // SDL_SCANCODE_UNKNOWN for the keypad's 5
};
constexpr PadKey kPadKeys[] = {
    {SDL_SCANCODE_KP_7, 0x47, SDL_SCANCODE_HOME}, {SDL_SCANCODE_KP_8, 0x48, SDL_SCANCODE_UP},
    {SDL_SCANCODE_KP_9, 0x49, SDL_SCANCODE_PAGEUP}, {SDL_SCANCODE_KP_4, 0x4B, SDL_SCANCODE_LEFT},
    {SDL_SCANCODE_KP_5, 0x4C, SDL_SCANCODE_UNKNOWN}, {SDL_SCANCODE_KP_6, 0x4D, SDL_SCANCODE_RIGHT},
    {SDL_SCANCODE_KP_1, 0x4F, SDL_SCANCODE_END}, {SDL_SCANCODE_KP_2, 0x50, SDL_SCANCODE_DOWN},
    {SDL_SCANCODE_KP_3, 0x51, SDL_SCANCODE_PAGEDOWN}, {SDL_SCANCODE_KP_0, 0x52, SDL_SCANCODE_INSERT},
    {SDL_SCANCODE_KP_PERIOD, 0x53, SDL_SCANCODE_DELETE},
};

// Alt with the top-row digits, '-' and '=' has codes of its own (78h..83h).
KeyCode altDigitRow(uint8_t scan) {
    if (scan >= 0x02 && scan <= 0x0D) return static_cast<KeyCode>((scan - 0x02 + 0x78) << 8);
    return keyExtended(scan);
}

constexpr int kWindowScale = 1;  // the window opens at the screen's own size

}  // namespace

KeyCode dosKeyFromSdl(SDL_Scancode sc, uint16_t mod, uint8_t* textScan) {
    const bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT, shift = mod & KMOD_SHIFT;
    if (textScan) *textScan = 0;
    for (const auto& p : kPadKeys) {
        if (p.sc != sc) continue;
        if ((mod & KMOD_NUM) && !ctrl && !alt) {
            if (textScan) *textScan = p.scan;
            return 0;
        }
        if (p.movement == SDL_SCANCODE_UNKNOWN) return 0;
        sc = p.movement;
        break;
    }
    for (const auto& k : kCodeKeys)
        if (k.sc == sc) return alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain;
    for (const auto& k : kCharKeys) {
        if (k.sc != sc) continue;
        if (alt) return altDigitRow(k.scan);
        if (ctrl) {
            if (sc == SDL_SCANCODE_2) return 0x0300;  // Ctrl-2 is the NUL character
            return k.ctrlChar ? static_cast<KeyCode>((k.scan << 8) | k.ctrlChar) : 0;
        }
        if (textScan) *textScan = k.scan;
        return 0;
    }
    return 0;
}

namespace {

// The SDL functions the window calls, without their SDL_ prefix: taken from the library when a
// window is about to open, so that the program does not load SDL before it draws.
#define KORVENTA_SDL_FUNCTIONS(X)                                                                  \
    X(SetHint) X(InitSubSystem) X(QuitSubSystem) X(WasInit) X(Quit) X(GetError)                   \
    X(GetCurrentVideoDriver) X(CreateWindow) X(DestroyWindow) X(ShowWindow) X(HideWindow)         \
    X(RaiseWindow) X(CreateRenderer) X(DestroyRenderer) X(RenderSetLogicalSize) X(CreateTexture) \
    X(DestroyTexture) X(UpdateTexture) X(SetRenderTarget) X(SetRenderDrawColor) X(RenderClear)    \
    X(RenderCopy) X(RenderPresent) X(RenderReadPixels) X(PumpEvents) X(PollEvent) X(PushEvent)    \
    X(FlushEvents) X(GetModState) X(StartTextInput) X(StopTextInput)

struct Sdl {
#define KORVENTA_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    KORVENTA_SDL_FUNCTIONS(KORVENTA_SDL_POINTER)
#undef KORVENTA_SDL_POINTER
};

// False, with the reason, when the library is not installed or lacks one of the functions: an
// SDL older than the one built against, or something else under its name.
bool loadSdl(const char* library, Sdl& sdl, std::string* why) {
    SharedLibrary lib;
    if (!lib.open(library, why)) return false;
#define KORVENTA_SDL_BIND(name) &&lib.bind(sdl.name, "SDL_" #name, why)
    return true KORVENTA_SDL_FUNCTIONS(KORVENTA_SDL_BIND);
#undef KORVENTA_SDL_BIND
}

class WindowDisplay final : public GraphicsDisplay {
public:
    explicit WindowDisplay(const Sdl& sdl) : sdl_(sdl) {}
    ~WindowDisplay() override {
        if (texture_) sdl_.DestroyTexture(texture_);
        if (renderer_) sdl_.DestroyRenderer(renderer_);
        if (window_) sdl_.DestroyWindow(window_);
        sdl_.QuitSubSystem(SDL_INIT_VIDEO);
        if (sdl_.WasInit(SDL_INIT_EVERYTHING) == 0) sdl_.Quit();  // frees the hints as well
    }
    DisplayKind kind() const override { return DisplayKind::Window; }
    int presentIntervalMs() const override { return 30; }

    void show() override {
        if (!window_) {
            window_ = sdl_.CreateWindow("KORVENTA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kPictureWidth * kWindowScale, kPictureHeight * kWindowScale,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (!window_) return;
            renderer_ = sdl_.CreateRenderer(window_, -1, 0);
            if (!renderer_) renderer_ = sdl_.CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            if (!renderer_) return;
            // Keeps 4:3 with bars when the window is resized, and exact pixels at 1:1.
            sdl_.RenderSetLogicalSize(renderer_, kPictureWidth, kPictureHeight);
            texture_ = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          kPictureWidth, kPictureHeight);
            argb_.assign(static_cast<size_t>(kPictureWidth) * kPictureHeight, 0xFF000000u);
        }
        sdl_.ShowWindow(window_);
        sdl_.RaiseWindow(window_);
        // Keys typed while the window was hidden belong to no wait of this graphics mode.
        sdl_.PumpEvents();
        sdl_.FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
        sdl_.StartTextInput();
        render();
    }

    void present(const PixelFrame& frame) override {
        if (!texture_) return;
        frame.toArgb(argb_.data());
        sdl_.UpdateTexture(texture_, nullptr, argb_.data(), kPictureWidth * 4);
        presented_ = true;
        render();
    }

    void hide() override {
        if (!window_) return;
        sdl_.StopTextInput();
        sdl_.HideWindow(window_);
        pendingScan_ = 0;
    }

    void pump(std::deque<KeyCode>& keys) override {
        SDL_Event e;
        while (sdl_.PollEvent(&e)) {
            switch (e.type) {
            case SDL_KEYDOWN: {
                uint8_t scan = 0;
                KeyCode k = dosKeyFromSdl(e.key.keysym.scancode, e.key.keysym.mod, &scan);
                if (k) keys.push_back(k);
                pendingScan_ = scan;
                break;
            }
            case SDL_TEXTINPUT: {
                // Alt and Ctrl keys were delivered as codes at the key press; SDL still sends
                // their letter as text, which must not type a second key.
                if (sdl_.GetModState() & (KMOD_CTRL | KMOD_ALT)) break;
                Utf8Decoder dec;
                for (const char* p = e.text.text; *p; ++p) {
                    long cp = dec.feed(static_cast<uint8_t>(*p));
                    if (cp < 0) continue;
                    int ch = unicodeToCp866(static_cast<char32_t>(cp));
                    if (ch <= 0) continue;
                    keys.push_back(static_cast<KeyCode>((pendingScan_ << 8) | ch));
                    pendingScan_ = 0;
                }
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    render();
                break;
            case SDL_QUIT:
                // The close button answers like Esc: it ends a key wait, and the program goes
                // on in text mode rather than losing its run.
                keys.push_back(0x011B);
                break;
            default:
                break;
            }
        }
    }

    bool push(SDL_Event e) const { return sdl_.PushEvent(&e) == 1; }

    bool snapshot(std::vector<uint32_t>& out) {
        if (!renderer_ || !presented_) return false;
        // Read what the renderer draws, before it is presented, at the picture's own size.
        SDL_Texture* target = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                                 kPictureWidth, kPictureHeight);
        if (!target) return false;
        sdl_.RenderSetLogicalSize(renderer_, 0, 0);
        sdl_.SetRenderTarget(renderer_, target);
        sdl_.RenderCopy(renderer_, texture_, nullptr, nullptr);
        out.assign(static_cast<size_t>(kPictureWidth) * kPictureHeight, 0);
        int rc = sdl_.RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), kPictureWidth * 4);
        sdl_.SetRenderTarget(renderer_, nullptr);
        sdl_.RenderSetLogicalSize(renderer_, kPictureWidth, kPictureHeight);
        sdl_.DestroyTexture(target);
        return rc == 0;
    }

private:
    void render() {
        if (!renderer_ || !texture_) return;
        sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        sdl_.RenderClear(renderer_);
        sdl_.RenderCopy(renderer_, texture_, nullptr, nullptr);
        sdl_.RenderPresent(renderer_);
    }

    const Sdl sdl_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<uint32_t> argb_;
    bool presented_ = false;
    uint8_t pendingScan_ = 0;  // scan code of the key whose text is still to come
};

bool invisibleDriver(const char* name) {
    // SDL starts these without complaint when there is no desktop: nobody would see a window.
    for (const char* n : {"offscreen", "dummy", "evdev", "KMSDRM"})
        if (strcasecmp(name, n) == 0) return true;
    return false;
}

}  // namespace

bool windowSnapshot(GraphicsDisplay& window, std::vector<uint32_t>& out) {
    auto* w = dynamic_cast<WindowDisplay*>(&window);
    return w && w->snapshot(out);
}

bool pushWindowEvent(const GraphicsDisplay& window, const SDL_Event& e) {
    auto* w = dynamic_cast<const WindowDisplay*>(&window);
    return w && w->push(e);
}

std::unique_ptr<GraphicsDisplay> makeWindowDisplay(bool needDesktop, std::string* why, const char* library) {
    auto fail = [&](std::string reason) -> std::unique_ptr<GraphicsDisplay> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    if (needDesktop) {
        const char* x = std::getenv("DISPLAY");
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        if ((!x || !*x) && (!wl || !*wl)) return fail("no desktop (DISPLAY is not set)");
    }
    // A library that is missing or not the expected one fails like a video driver that does
    // not start: the choice of display goes on to the next.
    Sdl sdl;
    std::string reason;
    if (!loadSdl(library, sdl, &reason)) return fail("SDL: " + reason);
    // Only the desktop drivers; SDL_VIDEODRIVER set by the user still wins over this hint.
    if (needDesktop) sdl.SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C is the system's key, not a signal
    // A display that does not open gives back what SDL took for it, as closing one does.
    auto giveUp = [&](std::string reason) {
        if (sdl.WasInit(SDL_INIT_EVERYTHING) == 0) sdl.Quit();
        return fail(std::move(reason));
    };
    if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) return giveUp(std::string("SDL: ") + sdl.GetError());
    const char* driver = sdl.GetCurrentVideoDriver();
    if (!driver || (needDesktop && invisibleDriver(driver))) {
        std::string reason = std::string("SDL found no desktop (driver ") + (driver ? driver : "none") + ")";
        sdl.QuitSubSystem(SDL_INIT_VIDEO);
        return giveUp(std::move(reason));
    }
    return std::make_unique<WindowDisplay>(sdl);
}

}  // namespace korventa::platform

#endif
