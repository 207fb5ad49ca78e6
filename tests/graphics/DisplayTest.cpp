#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "graphics/GraphicsDevice.h"
#include "platform/Cp866.h"
#include "platform/GraphicsDisplay.h"
#include "platform/GraphicsSdl.h"

namespace korventa::platform {
namespace {

namespace fs = std::filesystem;
using graphics::GraphicsDevice;
using graphics::GraphicsKeySource;
using graphics::GraphicsOptions;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Keys from a list, as the terminal would give them.
class ListKeys final : public KeySource {
public:
    explicit ListKeys(std::deque<KeyCode> keys) : keys_(std::move(keys)) {}
    KeyCode waitKey() override {
        KeyCode k = keys_.empty() ? 0 : keys_.front();
        if (!keys_.empty()) keys_.pop_front();
        return k;
    }
    bool keyWaiting() override { return !keys_.empty(); }
    const std::atomic<uint32_t>& asyncKeys() const override { return count_; }
    std::atomic<uint32_t> count_{0};

private:
    std::deque<KeyCode> keys_;
};

TEST(DisplayChoiceTest, OptionBeatsEnvironmentAndBadValuesAreNamed) {
    DisplayChoice c;
    EXPECT_TRUE(parseDisplayChoice("symbols", c));
    EXPECT_EQ(c, DisplayChoice::Symbols);
    EXPECT_FALSE(parseDisplayChoice("Window", c));
    {
        ScopedEnv env("KORVENTA_GRAPHICS", "none");
        EXPECT_EQ(resolveDisplayChoice(""), DisplayChoice::None);
        EXPECT_EQ(resolveDisplayChoice("window"), DisplayChoice::Window);
        std::string bad;
        EXPECT_EQ(resolveDisplayChoice("pretty", &bad), DisplayChoice::None);
        EXPECT_EQ(bad, "pretty");
    }
    ScopedEnv env("KORVENTA_GRAPHICS", "bogus");
    std::string bad;
    EXPECT_EQ(resolveDisplayChoice("", &bad), DisplayChoice::Auto);
    EXPECT_EQ(bad, "bogus");
}

TEST(GraphicsDeviceTest, WithoutDisplayDrawsAndSnapshotsEachClose) {
    fs::path dir = fs::temp_directory_path() / ("korventa_dev_" + std::to_string(getpid()));
    fs::create_directories(dir);
    GraphicsOptions o;
    o.display = DisplayChoice::None;
    o.pngPattern = (dir / "g%d.png").string();
    GraphicsDevice dev(o);
    EXPECT_EQ(dev.display(), nullptr);  // chosen at the first start of graphics, not before
    dev.closeGraph();                   // not on: no snapshot
    EXPECT_EQ(dev.pngSeries().written(), 0);

    EXPECT_GE(dev.registerDriver(), 0);
    dev.initGraph();
    EXPECT_EQ(dev.graphResult(), 0);
    ASSERT_TRUE(dev.isOpen());
    EXPECT_EQ(dev.displayKind(), DisplayKind::None);
    EXPECT_FALSE(dev.interactive());
    EXPECT_LE(GraphicsDevice::noticeText().size(), 79u);  // one line of the text screen
    dev.fb().putPixel(5, 5, 4);
    dev.tick();
    dev.presentNow();
    KeyCode k;
    EXPECT_FALSE(dev.pollKey(k));
    dev.closeGraph();
    dev.closeGraph();
    EXPECT_FALSE(dev.isOpen());
    dev.initGraph();
    dev.closeGraph();
    EXPECT_EQ(dev.pngSeries().written(), 2);
    EXPECT_TRUE(dev.pngError().empty());
    EXPECT_TRUE(fs::exists(dir / "g1.png"));
    EXPECT_TRUE(fs::exists(dir / "g2.png"));
    EXPECT_FALSE(fs::exists(dir / "g3.png"));
    fs::remove_all(dir);
}

TEST(GraphicsDeviceTest, FailedStartOpensNoDisplay) {
    GraphicsOptions o;
    o.display = DisplayChoice::None;
    GraphicsDevice dev(o);
    dev.fb().injectFaults(0, graphics::GR_NOT_DETECTED);
    dev.initGraph();
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(dev.graphResult(), graphics::GR_NOT_DETECTED);
    EXPECT_EQ(dev.display(), nullptr);
}

TEST(GraphicsKeySourceTest, WithoutWindowKeysComeFromTheTerminal) {
    GraphicsOptions o;
    o.display = DisplayChoice::None;
    GraphicsDevice dev(o);
    dev.initGraph();
    ListKeys terminal({0x1C0D, 0x4400});
    GraphicsKeySource keys(terminal, dev);
    EXPECT_TRUE(keys.keyWaiting());
    EXPECT_EQ(keys.waitKey(), 0x1C0D);
    EXPECT_EQ(keys.waitKey(), 0x4400);
    EXPECT_FALSE(keys.keyWaiting());
    EXPECT_EQ(&keys.asyncKeys(), &terminal.count_);
}

// ---- the window ----------------------------------------------------------------------------------

#ifdef KORVENTA_HAVE_SDL2

TEST(WindowKeys, SdlKeysAsDosCodes) {
    struct Case { SDL_Scancode sc; uint16_t mod; KeyCode code; uint8_t textScan; };
    const Case cases[] = {
        {SDL_SCANCODE_F10, KMOD_NONE, 0x4400, 0},    {SDL_SCANCODE_F1, KMOD_LCTRL, 0x5E00, 0},
        {SDL_SCANCODE_F5, KMOD_LALT, 0x6C00, 0},     {SDL_SCANCODE_F12, KMOD_LSHIFT, 0x8800, 0},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x011B, 0}, {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C0D, 0},
        {SDL_SCANCODE_RETURN, KMOD_RCTRL, 0x1C0A, 0}, {SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E08, 0},
        {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00, 0},  {SDL_SCANCODE_LEFT, KMOD_LCTRL, 0x7300, 0},
        {SDL_SCANCODE_PAGEUP, KMOD_LCTRL, 0x8400, 0}, {SDL_SCANCODE_DELETE, KMOD_NONE, 0x5300, 0},
        {SDL_SCANCODE_X, KMOD_LALT, 0x2D00, 0},      {SDL_SCANCODE_2, KMOD_LALT, 0x7900, 0},
        {SDL_SCANCODE_C, KMOD_LCTRL, 0x2E03, 0},     {SDL_SCANCODE_S, KMOD_RCTRL, 0x1F13, 0},
        {SDL_SCANCODE_T, KMOD_LCTRL, 0x1414, 0},     {SDL_SCANCODE_J, KMOD_LCTRL, 0x240A, 0},
        {SDL_SCANCODE_S, KMOD_NONE, 0, 0x1F},        {SDL_SCANCODE_SPACE, KMOD_LSHIFT, 0, 0x39},
        {SDL_SCANCODE_KP_8, KMOD_NUM, 0, 0x48},      {SDL_SCANCODE_KP_8, KMOD_NONE, 0x4800, 0},
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 0, 0},
    };
    for (const auto& c : cases) {
        uint8_t scan = 0xFF;
        EXPECT_EQ(dosKeyFromSdl(c.sc, c.mod, &scan), c.code) << "scancode " << c.sc << " " << c.mod;
        EXPECT_EQ(scan, c.textScan) << "scancode " << c.sc;
    }
}

// A machine without SDL, or with something else under its name: no window, and the reason,
// as when the video driver does not start; the choice of display then goes on to the next.
TEST(WindowLibrary, MissingOrForeignLibraryOpensNoWindow) {
    struct Case { const char* library; const char* reason; };
    const Case cases[] = {
        {"libkorventa-absent.so.0", "SDL: libkorventa-absent.so.0"},
        {"libc.so.6", "libc.so.6 has no function SDL_"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(makeWindowDisplay(false, &why, c.library), nullptr) << c.library;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// The window on the display there is: the desktop when DISPLAY is set (as under Xvfb in CI),
// else SDL's offscreen driver, asked for explicitly as a user would with --graphics=window.
struct Window : ::testing::Test {
    std::unique_ptr<ScopedEnv> driver, renderer;
    std::unique_ptr<GraphicsDisplay> window;
    void TearDown() override {
        window.reset();
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // The GL drivers that SDL loads keep allocations past their unloading; they are not ours.
        __lsan_disable();
        // Their thread-local storage also crashes the leak check at the end of the run, as the
        // address layout falls; SDL's own renderer shows the same pixels without them.
        renderer = std::make_unique<ScopedEnv>("SDL_RENDER_DRIVER", "software");
#endif
        const char* d = std::getenv("DISPLAY");
        bool desktop = d && *d;
        if (!desktop) driver = std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "offscreen");
        std::string why;
        window = makeWindowDisplay(desktop, &why);
        if (!window) GTEST_SKIP() << "no SDL video: " << why;
    }
};

TEST_F(Window, AutoChoiceRefusesSdlsInvisibleDrivers) {
    window.reset();
    ScopedEnv env("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv noDesktop("DISPLAY", nullptr);
    ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    std::string why;
    EXPECT_EQ(makeWindowDisplay(true, &why), nullptr);
    EXPECT_FALSE(why.empty());
    ScopedEnv fakeDesktop("DISPLAY", ":12345");  // named but not there, or SDL stays offscreen
    EXPECT_EQ(makeWindowDisplay(true, &why), nullptr);
}

TEST_F(Window, ShowsTheFramebufferPixelForPixel) {
    graphics::Framebuffer fb;
    fb.initGraph();
    fb.setBkColor(1);
    fb.setColor(14);
    fb.line(0, 0, 639, 479);
    fb.circle(320, 240, 100);
    fb.setFillStyle(graphics::FS_SOLID, 6);
    fb.bar(10, 400, 100, 470);
    fb.outTextXY(100, 459, platform::utf8ToCp866("Для возврата"));
    window->show();
    window->present(fb.picture());
    std::vector<uint32_t> shown, expected(graphics::kWidth * graphics::kHeight);
    ASSERT_TRUE(windowSnapshot(*window, shown));
    fb.picture().toArgb(expected.data());
    ASSERT_EQ(shown.size(), expected.size());
    size_t differ = 0;
    for (size_t i = 0; i < shown.size(); ++i) differ += (shown[i] | 0xFF000000u) != expected[i];
    EXPECT_EQ(differ, 0u);
    window->hide();
}

TEST_F(Window, TypedKeysReachTheKeyWaitsInDosCodes) {
    GraphicsOptions o;
    o.display = DisplayChoice::Window;
    GraphicsDevice dev(o);
    window.reset();  // the device opens its own
    dev.initGraph();
    ASSERT_EQ(dev.displayKind(), DisplayKind::Window) << dev.displayReasons();

    auto push = [&](const SDL_Event& e) { ASSERT_TRUE(pushWindowEvent(*dev.display(), e)); };
    auto key = [&](SDL_Scancode sc, uint16_t mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        push(e);
    };
    auto text = [&](const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        push(e);
    };
    key(SDL_SCANCODE_S, KMOD_NONE);
    text("ы");  // a Russian layout: the key of S types ы
    key(SDL_SCANCODE_F10, KMOD_NONE);
    key(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);

    ListKeys terminal({0x3920});
    GraphicsKeySource keys(terminal, dev);
    EXPECT_TRUE(keys.keyWaiting());
    EXPECT_NE(keys.asyncKeys().load(), 0u);
    const KeyCode yery = static_cast<KeyCode>(0x1F00 | static_cast<uint8_t>(utf8ToCp866("ы")[0]));
    EXPECT_EQ(keys.waitKey(), yery);
    EXPECT_EQ(keys.waitKey(), 0x4400);
    EXPECT_EQ(keys.waitKey(), 0x011B);  // the close button answers as Esc
    EXPECT_EQ(keys.waitKey(), 0x3920);  // then the terminal's key
    dev.closeGraph();
    EXPECT_FALSE(dev.isOpen());
}

#endif  // KORVENTA_HAVE_SDL2

// ---- the terminal --------------------------------------------------------------------------------

#ifdef KORVENTA_HAVE_CHAFA

// A pseudo-terminal of 80 x 25 cells whose output a thread collects as a terminal would: an
// image frame is larger than the pty's buffer, so the writer needs a reader on the other side.
struct Pty : ::testing::Test {
    int master = -1, slave = -1;
    std::thread reader;
    std::mutex mutex;
    std::string collected;
    std::atomic<bool> stop{false};
    void SetUp() override {
        struct winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        ws.ws_xpixel = 640;
        ws.ws_ypixel = 400;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        reader = std::thread([this] {
            char buf[65536];
            while (!stop) {
                struct pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) break;
                std::lock_guard<std::mutex> lock(mutex);
                collected.append(buf, static_cast<size_t>(n));
            }
        });
    }
    void TearDown() override {
        stop = true;
        if (reader.joinable()) reader.join();
        close(master);
        close(slave);
    }
    // What the terminal received since the last call, once the output has paused.
    std::string drain() {
        size_t last = ~size_t{0};
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            std::lock_guard<std::mutex> lock(mutex);
            if (collected.size() == last) break;
            last = collected.size();
        }
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(collected, std::string());
    }
};

graphics::Framebuffer redScreen() {
    graphics::Framebuffer fb;
    fb.initGraph();
    fb.setFillStyle(graphics::FS_SOLID, 4);
    fb.bar(0, 0, 639, 479);
    return fb;
}

TEST_F(Pty, SymbolsFillTheTextAreaRowByRowInVgaColours) {
    // VGA red (AA0000h): exact in direct colour, the cube's AF0000h (124) in 256 colours.
    struct Case { const char* term; const char* colorterm; const char* red; };
    const Case cases[] = {
        {"xterm-256color", nullptr, "5;124m"},
        {"xterm-256color", "truecolor", "2;170;0;0m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.red);
        ScopedEnv term("TERM", c.term);
        ScopedEnv colours("COLORTERM", c.colorterm);
        std::string why;
        auto d = makeTerminalDisplay(DisplayChoice::Symbols, slave, &why);
        ASSERT_NE(d, nullptr) << why;
        EXPECT_EQ(d->kind(), DisplayKind::Symbols);
        graphics::Framebuffer fb = redScreen();
        d->show();
        d->present(fb.picture());
        std::string out = drain();
        EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
        EXPECT_NE(out.find("\x1b[1;1H"), std::string::npos);
        EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);  // the picture reaches the last row
        EXPECT_EQ(out.find("\x1b[26;1H"), std::string::npos);  // and no further
        EXPECT_NE(out.find(c.red), std::string::npos) << out.substr(0, 300);
        d->hide();
        EXPECT_NE(drain().find("\x1b[?25h"), std::string::npos);
    }
}

TEST_F(Pty, ImageProtocolsWhenAskedFor) {
    ScopedEnv term("TERM", "xterm-256color");
    graphics::Framebuffer fb = redScreen();
    struct Case { DisplayChoice choice; DisplayKind kind; const char* marker; };
    const Case cases[] = {
        {DisplayChoice::Kitty, DisplayKind::Kitty, "\x1b_G"},
        {DisplayChoice::Sixel, DisplayKind::Sixel, "\x1bP"},
    };
    for (const auto& c : cases) {
        std::string why;
        auto d = makeTerminalDisplay(c.choice, slave, &why);
        ASSERT_NE(d, nullptr) << why;
        EXPECT_EQ(d->kind(), c.kind);
        d->show();
        d->present(fb.picture());
        EXPECT_NE(drain().find(c.marker), std::string::npos) << displayKindName(c.kind);
        d->hide();
        drain();
    }
}

// A machine without chafa, or with something else under its name: no pictures, and nothing
// written to the terminal.
TEST_F(Pty, MissingOrForeignLibraryShowsNoPictures) {
    ScopedEnv term("TERM", "xterm-256color");
    struct Case { const char* library; const char* reason; };
    const Case cases[] = {
        {"libkorventa-absent.so.0", "chafa: libkorventa-absent.so.0"},
        {"libc.so.6", "libc.so.6 has no function "},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(makeTerminalDisplay(DisplayChoice::Symbols, slave, &why, c.library), nullptr) << c.library;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    EXPECT_EQ(drain(), "");
}

TEST_F(Pty, NoPicturesWithoutATerminal) {
    std::string why;
    int devnull = open("/dev/null", O_WRONLY);
    EXPECT_EQ(makeTerminalDisplay(DisplayChoice::Auto, devnull, &why), nullptr);
    close(devnull);
    ScopedEnv dumb("TERM", "dumb");
    EXPECT_EQ(makeTerminalDisplay(DisplayChoice::Auto, slave, &why), nullptr);
    // Auto then ends at no display at all, and says why.
    ScopedEnv noDesktop("DISPLAY", nullptr);
    ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    why.clear();
    auto d = chooseDisplay(DisplayChoice::Auto, slave, &why);
    EXPECT_EQ(d->kind(), DisplayKind::None);
    EXPECT_NE(why.find("pictures"), std::string::npos) << why;
}

TEST_F(Pty, DeviceGivesTheTextScreenBackAfterATerminalPicture) {
    ScopedEnv term("TERM", "xterm-256color");
    std::string holds;
    GraphicsOptions o;
    o.display = DisplayChoice::Symbols;
    o.terminalFd = slave;
    o.textScreenHeld = [&](bool held) { holds += held ? "held " : "free "; };
    GraphicsDevice dev(o);
    dev.initGraph();
    EXPECT_EQ(dev.displayKind(), DisplayKind::Symbols);
    EXPECT_TRUE(dev.interactive());
    // The text screen is held from before the picture takes the terminal.
    EXPECT_EQ(holds, "held ");
    drain();
    auto frames = [](const std::string& out) {
        size_t n = 0;
        for (size_t at = out.find("\x1b[1;1H"); at != std::string::npos; at = out.find("\x1b[1;1H", at + 1)) ++n;
        return n;
    };
    dev.fb().putPixel(0, 0, 4);
    dev.presentNow();  // a key wait shows the change at once
    dev.fb().putPixel(1, 0, 4);
    dev.tick();        // within the interval of that present: not yet
    dev.presentNow();
    dev.presentNow();  // nothing changed since
    EXPECT_EQ(frames(drain()), 2u);
    dev.closeGraph();
    EXPECT_EQ(holds, "held free ");
}

// The symbols cannot show drawn letters: a caption stands as text on the row below the
// picture, which shrinks by that row; the pictures of kitty and sixel draw it themselves.
TEST_F(Pty, SymbolsShowTheCaptionAsTextBelowThePicture) {
    ScopedEnv term("TERM", "xterm-256color");
    const std::string prompt = utf8ToCp866("Для возврата в текстовый режим нажмите любую клавишу");
    for (DisplayChoice choice : {DisplayChoice::Symbols, DisplayChoice::Kitty}) {
        GraphicsOptions o;
        o.display = choice;
        o.terminalFd = slave;
        GraphicsDevice dev(o);
        dev.initGraph();
        const std::string before = drain();
        const bool symbols = choice == DisplayChoice::Symbols;
        EXPECT_EQ(dev.caption(prompt), symbols);
        const std::string after = drain();
        if (symbols) {
            EXPECT_NE(before.find("\x1b[25;1H"), std::string::npos);
            EXPECT_EQ(after.find("\x1b[25;1H\x1b[2K"), after.rfind("\x1b[25;1H"));
            EXPECT_NE(after.find("\x1b[25;1H\x1b[2K" + cp866ToUtf8(prompt)), std::string::npos);
        } else {
            EXPECT_EQ(after, "");
        }
        dev.closeGraph();
        drain();
    }
}

#endif  // KORVENTA_HAVE_CHAFA

}  // namespace
}  // namespace korventa::platform
