// The terminal writer and the terminal backend against a real terminal emulator (libvterm):
// what the emulator shows after our output must equal the cell model, glyph and colour, cell by
// cell; after a resize too; and every way out must leave the terminal as it was.
#include <gtest/gtest.h>

#ifdef KORVENTA_HAVE_VTERM

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/Cp866.h"
#include "platform/Terminal.h"
#include "platform/TerminalWriter.h"
#include "screen/TerminalConsole.h"

namespace korventa::platform {
namespace {

// DOS attributes keep blue in bit 0 and red in bit 2, ANSI colour numbers the other way round, so
// the table swaps these two bits: 1 becomes 4, 6 becomes 3, while 2 and 5 stay.
constexpr int kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Owns one libvterm terminal. Bytes go in through feed; the picture is read back with cell,
// rowText and cursor, and modes arrive through the callback. An instance must stay at its address,
// because libvterm holds that address for the callback and the destructor frees the terminal.
class Emulator {
public:
    Emulator(int rows = 25, int cols = 80) : vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // Static because libvterm keeps the pointer to this table and does not copy it; the
        // instance concerned comes back through the user argument.
        static VTermScreenCallbacks callbacks{};
        callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
            auto* self = static_cast<Emulator*>(user);
            // VTermValue is a union, so the property decides which member may be read.
            if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = val->boolean;
            if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = val->number;
            if (prop == VTERM_PROP_ALTSCREEN) self->altScreen = val->boolean;
            return 1;
        };
        // Set before the reset, so that the property values the reset reports already reach the
        // fields below.
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        // Without this the screen layer has no second buffer, and the request for the alternate
        // screen would be turned down.
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    void feed(std::string_view s) {
        vterm_input_write(vt_, s.data(), s.size());
        received_ += s;
    }
    // Bracketed paste, which the emulator does not keep: the mode the bytes asked for last.
    bool bracketedPaste() const {
        // The later of the two requests wins. Bytes that hold neither give false.
        const size_t on = received_.rfind("\x1b[?2004h"), off = received_.rfind("\x1b[?2004l");
        return on != std::string::npos && (off == std::string::npos || off < on);
    }
    // Changes the emulator alone; the writer learns its size separately through setSize.
    void resize(int rows, int cols) { vterm_set_size(vt_, rows, cols); }
    VTermScreenCell cell(int row, int col) const {  // from 1, as the model counts
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
        return c;
    }
    std::string rowText(int row, int cols = 80) const {
        std::string out;
        for (int c = 1; c <= cols; ++c) {
            // An erased cell has 0 here and is read as a blank.
            uint32_t ch = cell(row, c).chars[0];
            appendUtf8(out, ch ? ch : U' ');
        }
        return out;
    }
    // Counts from 0, as libvterm does, unlike cell and rowText.
    VTermPos cursor() const {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    bool cursorVisible = true;
    int cursorShape = 0;
    bool altScreen = false;

private:
    std::string received_;
    VTerm* vt_;
    VTermScreen* screen_;
};

// Compares every cell the emulator shows with the model; returns the first difference.
std::string firstDifference(const Emulator& emu, const uint16_t* cells) {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            // The low byte is the CP866 character, the high byte the attribute: 0x1E41 is 'A' in
            // attribute 0x1E.
            const uint16_t m = cells[(r - 1) * 80 + c - 1];
            const uint8_t ch = m & 0xFF, attr = m >> 8;
            const VTermScreenCell v = emu.cell(r, c);
            // Bit 3 of the attribute adds 8 for the bright half of the palette. For 0x1E the text
            // colour 14 gives 3 + 8 = 11, and the background 1 gives 4.
            const int fg = kDosToAnsi[attr & 7] + (attr & 8 ? 8 : 0);
            // Three bits only: the top bit of the attribute is blink, compared separately below.
            const int bg = kDosToAnsi[(attr >> 4) & 7];
            // A colour's idx means something only when the colour is indexed, so that test stands
            // before each comparison of idx.
            const bool ok = v.chars[0] == kCp866ToUnicode[ch] && VTERM_COLOR_IS_INDEXED(&v.fg) &&
                            v.fg.indexed.idx == fg && VTERM_COLOR_IS_INDEXED(&v.bg) &&
                            v.bg.indexed.idx == bg && v.attrs.blink == ((attr & 0x80) != 0);
            if (!ok) {
                char buf[128];
                std::snprintf(buf, sizeof buf, "row %d col %d: model %02X/%02X, shown U+%04X fg %d bg %d",
                              r, c, ch, attr, v.chars[0], v.fg.indexed.idx, v.bg.indexed.idx);
                return buf;
            }
        }
    return "";
}

// A model with every glyph and every colour pair in it.
struct Model {
    std::array<uint16_t, 80 * 25> cells;
    Model() {
        for (auto& c : cells) c = 0xB1 | 0x71 << 8;
        // The glyphs fill cells 80 to 335, from row 2 into row 5; the attributes start at cell
        // 400, the beginning of row 6, so the two tables do not overlap.
        for (int i = 0; i < 256; ++i) cells[80 + i] = static_cast<uint16_t>(i | 0x1E << 8);
        for (int a = 0; a < 256; ++a) cells[80 * 5 + a] = static_cast<uint16_t>(('A' + a % 26) | a << 8);
        const std::string text = utf8ToCp866("╒═╕ Привет ■▲▼◄► │");
        // The cast to uint8_t keeps a CP866 byte above 0x7F from being sign-extended over the
        // attribute.
        for (size_t i = 0; i < text.size(); ++i)
            cells[80 * 24 + 60 + i] = static_cast<uint8_t>(text[i]) | 0x1A << 8;  // to the last cell
    }
    TextFrame frame(int row = 1, int col = 1, CursorKind k = CursorKind::Normal) const {
        return {cells.data(), row, col, k};
    }
};

TEST(TerminalWriter, EmulatorShowsTheModelCellByCell) {
    Model m;
    TerminalWriter w;
    std::string out;
    // The emulator starts blank, so a cell left out of this first render would show up as a
    // difference.
    w.render(m.frame(), out);
    Emulator emu;
    emu.feed(out);
    EXPECT_EQ(firstDifference(emu, m.cells.data()), "");
}

TEST(TerminalWriter, SendsOnlyWhatChanged) {
    Model m;
    TerminalWriter w;
    Emulator emu;
    std::string out;
    w.render(m.frame(), out);
    emu.feed(out);
    // Emptied before each render, so that the comparison sees this render's bytes alone and the
    // emulator is not fed old ones twice.
    out.clear();
    w.render(m.frame(), out);
    EXPECT_EQ(out, "");  // nothing changed, nothing sent
    m.cells[3] = 'x' | 0x71 << 8;           // same attribute as before: no SGR
    m.cells[80 * 20 + 7] = 'y' | 0x4F << 8;  // a new one: one SGR
    w.render(m.frame(), out);
    emu.feed(out);
    // Cell 3 is row 1, column 4; cell 80 * 20 + 7 is row 21, column 8. Attribute 0x4F is bright
    // white on red, hence 97 and 41 after the reset 0. The last move puts the cursor back at the
    // frame's 1,1.
    EXPECT_EQ(out, "\x1b[1;4Hx\x1b[21;8H\x1b[0;97;41my\x1b[1;1H");
    EXPECT_EQ(firstDifference(emu, m.cells.data()), "");
}

TEST(TerminalWriter, CursorPlaceAndShape) {
    Model m;
    TerminalWriter w;
    Emulator emu;
    std::string out;
    w.render(m.frame(10, 20, CursorKind::Normal), out);
    emu.feed(out);
    // The frame's row 10, column 20, counted from 0.
    EXPECT_EQ(emu.cursor().row, 9);
    EXPECT_EQ(emu.cursor().col, 19);
    EXPECT_TRUE(emu.cursorVisible);
    EXPECT_EQ(emu.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    out.clear();
    w.render(m.frame(10, 20, CursorKind::Block), out);
    emu.feed(out);
    EXPECT_EQ(emu.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);
    out.clear();
    w.render(m.frame(3, 4, CursorKind::Hidden), out);
    emu.feed(out);
    EXPECT_FALSE(emu.cursorVisible);
}

TEST(TerminalWriter, ResizeShowsTheScreenTopLeftOrANotice) {
    Model m;
    TerminalWriter w;
    Emulator emu;
    std::string out;
    w.render(m.frame(), out);
    emu.feed(out);

    emu.resize(30, 100);
    // Both sides must have the new size before the next render, or the output is laid out for a
    // screen the emulator no longer has.
    w.setSize(100, 30);
    out.clear();
    w.render(m.frame(), out);
    emu.feed(out);
    EXPECT_EQ(firstDifference(emu, m.cells.data()), "");
    // Row 28, column 90 lies outside the model both ways; row 3, column 81 only to the right of
    // it.
    EXPECT_EQ(emu.cell(28, 90).chars[0], 0u);  // beyond 80 x 25: cleared
    EXPECT_EQ(emu.cell(3, 81).chars[0], 0u);

    emu.resize(20, 60);
    w.setSize(60, 20);
    out.clear();
    w.render(m.frame(), out);
    emu.feed(out);
    EXPECT_EQ(emu.rowText(1, 30), "Нужно окно 80×25, сейчас 60×20");
    m.cells[0] = 'Q' | 0x1E << 8;  // the model goes on changing meanwhile
    out.clear();
    w.render(m.frame(), out);
    // While the notice stands, a changed cell sends nothing and the notice is not sent again.
    EXPECT_EQ(out, "");

    emu.resize(25, 80);
    w.setSize(80, 25);
    out.clear();
    w.render(m.frame(), out);
    emu.feed(out);
    // Once the window is big enough everything is drawn anew, including the 'Q' stored while the
    // notice was up.
    EXPECT_EQ(firstDifference(emu, m.cells.data()), "");
}

TEST(TerminalWriter, LeavingRestoresTheUsersScreen) {
    Emulator emu;
    emu.feed("user's shell");
    emu.feed(Terminal::enterSequence(false));
    EXPECT_TRUE(emu.altScreen);
    Model m;
    TerminalWriter w;
    std::string out;
    w.render(m.frame(5, 5, CursorKind::Hidden), out);
    emu.feed(out);
    emu.feed(Terminal::leaveSequence(false));
    EXPECT_FALSE(emu.altScreen);
    EXPECT_TRUE(emu.cursorVisible);
    EXPECT_EQ(emu.rowText(1, 12), "user's shell");
    // Printed after leaving, this lands in column 13, right behind the twelve characters of the
    // old text, so the cursor came back as well; its default colour shows that no attribute of
    // ours is left on.
    emu.feed("!");
    const VTermScreenCell after = emu.cell(1, 13);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&after.fg));
}

// --- the backend on a pseudo-terminal -------------------------------------------------------------

// Feeds the pty's output to the emulator until `done` holds or the time is up.
template <typename Done>
bool pump(int master, Emulator& emu, Done done, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    // The condition is tested before each read, so output already fed can end the wait at once.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        pollfd p{master, POLLIN, 0};
        // Short waits let the deadline be checked even when the child writes nothing.
        if (::poll(&p, 1, 20) > 0) {
            ssize_t n = ::read(master, buf, sizeof buf);
            // On Linux, reading the master fails once the child's side is closed and drained; what
            // was fed so far then decides the result.
            if (n <= 0) return done();
            emu.feed(std::string_view(buf, static_cast<size_t>(n)));
        }
    }
    return true;
}

// A child on a pty runs the screen and keyboard; it reports each key on `report`.
pid_t startChild(int& master, int report) {
    // Rows come first: the same 25 by 80 as the emulator's default.
    winsize ws{25, 80, 0, 0};
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    // The child leaves through _exit on both paths, so that the test framework's copied state and
    // buffers are not run down a second time. Status 2 tells the parent that the console did not
    // start.
    if (pid == 0) {
        screen::TerminalConsole con;
        if (!con.start()) ::_exit(2);
        con.screen.writeAt(utf8ToCp866("Привет"), 1, 1, 0x1E);
        // Exactly two keys: a test that sends none leaves the child waiting here.
        for (int i = 0; i < 2; ++i) {
            KeyCode k = con.keyboard.readKeyCode();
            ssize_t n = ::write(report, &k, sizeof k);
            (void)n;
        }
        con.stop();
        ::_exit(0);
    }
    return pid;
}

// Reads the terminal settings through the master side. True needs all four flags, so a false
// result says only that at least one of them is off.
bool cookedAgain(int master) {
    termios t{};
    if (::tcgetattr(master, &t) != 0) return false;
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG) && (t.c_iflag & ICRNL);
}

TEST(TerminalBackend, RawKeysReachTheProgramAndTheEndRestores) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int master = -1;
    pid_t pid = startChild(master, fds[1]);
    ASSERT_GT(pid, 0);
    Emulator emu;
    // The text is written after start, so seeing it means the raw mode is on; sent earlier, Ctrl-C
    // could still act as the interrupt key.
    ASSERT_TRUE(pump(master, emu, [&] { return emu.rowText(1, 6) == "Привет"; }));
    EXPECT_TRUE(emu.altScreen);
    EXPECT_TRUE(emu.bracketedPaste());
    EXPECT_FALSE(cookedAgain(master));
    // Ctrl-S and Ctrl-C: flow control and the interrupt key in a cooked terminal.
    ASSERT_EQ(::write(master, "\x13\x03", 2), 2);
    KeyCode keys[2] = {};
    // The child reports each key with a write of its own: read until both have come.
    size_t got = 0;
    while (got < sizeof keys) {
        ssize_t n = ::read(fds[0], reinterpret_cast<char*>(keys) + got, sizeof keys - got);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    // The low byte is the control character sent, the high byte the PC scan code of its letter
    // key, S and then C.
    EXPECT_EQ(keys[0], 0x1F13);
    EXPECT_EQ(keys[1], 0x2E03);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A normal exit with 0 also shows that Ctrl-C did not end the child as a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The condition never holds, so this only collects the remaining output, for at most about 200
    // ms; its false result is expected.
    pump(master, emu, [] { return false; }, 200);
    EXPECT_FALSE(emu.altScreen);
    EXPECT_FALSE(emu.bracketedPaste());
    EXPECT_TRUE(emu.cursorVisible);
    EXPECT_TRUE(cookedAgain(master));
    ::close(master);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(TerminalBackend, AnEndingSignalRestoresTheTerminal) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int master = -1;
    pid_t pid = startChild(master, fds[1]);
    ASSERT_GT(pid, 0);
    Emulator emu;
    // By now the screen is changed over and no key will come, so only the signal below can end the
    // child.
    ASSERT_TRUE(pump(master, emu, [&] { return emu.rowText(1, 6) == "Привет"; }));
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The child must die of the signal itself, not exit with a code, so that its parent sees the
    // true cause even though the terminal is restored first.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    pump(master, emu, [] { return false; }, 200);
    EXPECT_FALSE(emu.altScreen);
    EXPECT_FALSE(emu.bracketedPaste());
    EXPECT_TRUE(emu.cursorVisible);
    EXPECT_TRUE(cookedAgain(master));
    ::close(master);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
}  // namespace korventa::platform

#else

// Keeps the gap visible in the test report when the emulator is not built in.
TEST(TerminalWriter, NeedsLibvterm) { GTEST_SKIP() << "libvterm-dev is not installed"; }

#endif
