#include "platform/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/Keys.h"
#include "platform/Signals.h"

namespace korventa::platform {

namespace {

// What the signal handlers need, kept where a handler can reach it without locks: one terminal
// is active at a time, and these are set before the handlers are installed.
int gFd = -1;                         // the terminal
int gWake = -1;                       // write end of the reader's self-pipe
termios gSaved{}, gRaw{};             // the user's settings and ours
std::string_view gEnter, gLeave;      // static strings: safe to write from a handler
volatile sig_atomic_t gRawOn = 0;     // our modes are on the terminal
volatile sig_atomic_t gResized = 0;   // SIGWINCH seen, not yet handled
volatile sig_atomic_t gContinued = 0; // back from a stop: everything must be drawn again
Terminal::ExitHook gHook = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;
bool gAtExitRegistered = false;

// Signals that end the program (platform/Signals.h): each puts the terminal back first, then
// runs the exit hook. SIGINT and SIGQUIT arrive only from kill(1), since raw mode makes Ctrl-C
// and Ctrl-\ keys.
SavedSignals gEndActions;
constexpr int kOtherSignals[] = {SIGWINCH, SIGTSTP};
struct sigaction gOldActions[std::size(kOtherSignals)];

constexpr char kEnterXterm[] =
    "\x1b[?1049h"   // alternate screen
    "\x1b[?1036s"   // keep the Meta mode, then make Alt send Esc (xterm, mlterm)
    "\x1b[?1036h"
    "\x1b[>4;1m"    // modifyOtherKeys level 1: Ctrl-Enter and the like told apart
    "\x1b[>1u"      // kitty keyboard protocol, disambiguate: Esc and Ctrl keys told apart
    "\x1b[?2004h"   // bracketed paste: a paste comes as text, not as typed keys
    "\x1b[0m\x1b[H\x1b[2J";  // terminals that print unknown modes have it wiped
// Bracketed paste goes off first: a shell left with it on shows every paste wrapped in
// ESC [200~ ... ESC [201~.
constexpr char kLeaveXterm[] =
    "\x1b[?2004l\x1b[<u\x1b[>4m\x1b[?1036r\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";
// The Linux console knows none of the key modes and has no alternate screen: it is cleared
// on leaving instead, and its cursor size is reset with CSI ? 0 c. Bracketed paste is asked
// for all the same: consoles without it ignore the mode.
constexpr char kEnterLinux[] = "\x1b[?2004h\x1b[0m\x1b[H\x1b[2J";
constexpr char kLeaveLinux[] = "\x1b[?2004l\x1b[0m\x1b[?0c\x1b[?25h\x1b[H\x1b[2J";

void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd pf{fd, POLLOUT, 0};
                if (::poll(&pf, 1, 1000) > 0) continue;
            }
            return;  // the terminal is gone: nothing more to do
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Async-signal-safe: only write, fcntl and tcsetattr.
void restoreTerminal(bool nonBlocking) {
    if (!gRawOn || gFd < 0) return;
    gRawOn = 0;
    if (nonBlocking) {
        // After a hang-up writes may block or fail; try once and go on.
        int flags = ::fcntl(gFd, F_GETFL);
        if (flags >= 0) ::fcntl(gFd, F_SETFL, flags | O_NONBLOCK);
        ssize_t w = ::write(gFd, gLeave.data(), gLeave.size());
        (void)w;
    } else {
        writeAll(gFd, gLeave.data(), gLeave.size());
    }
    ::tcsetattr(gFd, TCSANOW, &gSaved);
}

void enterRaw() {
    ::tcsetattr(gFd, TCSANOW, &gRaw);
    writeAll(gFd, gEnter.data(), gEnter.size());
    gRawOn = 1;
}

void wakeReader(char why) {
    if (gWake < 0) return;
    ssize_t w = ::write(gWake, &why, 1);
    (void)w;
}

void onSignal(int sig);

void installHandler(int sig, struct sigaction* old) {
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = sig == SIGWINCH ? SA_RESTART : 0;
    ::sigaction(sig, &sa, old);
}

void raiseDefault(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

void onSignal(int sig) {
    const int savedErrno = errno;
    if (sig == SIGWINCH) {
        gResized = 1;
        wakeReader('w');
    } else if (sig == SIGTSTP) {
        const bool wasRaw = gRawOn;
        restoreTerminal(false);
        raiseDefault(SIGTSTP);  // stops here until SIGCONT
        installHandler(SIGTSTP, nullptr);
        if (wasRaw) {
            enterRaw();
            gContinued = 1;
            wakeReader('c');
        }
    } else {
        restoreTerminal(sig == SIGHUP);
        if (gHook) gHook(sig);
        raiseDefault(sig);
    }
    errno = savedErrno;
}

void restoreAtExit() { restoreTerminal(false); }

void onTerminate() {
    restoreTerminal(false);
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
}

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string_view Terminal::enterSequence(bool linux) {
    return linux ? std::string_view(kEnterLinux) : std::string_view(kEnterXterm);
}

std::string_view Terminal::leaveSequence(bool linux) {
    return linux ? std::string_view(kLeaveLinux) : std::string_view(kLeaveXterm);
}

void Terminal::setExitHook(ExitHook hook) { gHook = hook; }

Terminal::~Terminal() { stop(); }

bool Terminal::start() {
    if (started_) return true;
    if (gFd >= 0) {
        error_ = "терминал уже занят";
        return false;
    }
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = std::string("нет терминала: ") + std::strerror(errno);
        return false;
    }
    if (::tcgetattr(fd_, &gSaved) != 0) {
        error_ = std::string("не терминал: ") + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];

    // Raw mode: no flow control (Ctrl-S, Ctrl-Q), no signal keys (Ctrl-C, Ctrl-Z, Ctrl-\), no
    // CR translation (Ctrl-J is not Enter), no literal-next (Ctrl-V); reads return each byte.
    gRaw = gSaved;
    ::cfmakeraw(&gRaw);
    gRaw.c_cc[VMIN] = 1;
    gRaw.c_cc[VTIME] = 0;

    const char* term = std::getenv("TERM");
    linuxConsole_ = term && std::strncmp(term, "linux", 5) == 0;
    decoderOptions_.backspaceIsCtrlH = gSaved.c_cc[VERASE] == 0x08;
    if (const char* d = std::getenv("KORVENTA_ESCDELAY")) {
        int v = std::atoi(d);
        if (v > 0 && v <= 2000) escDelayMs_ = v;
    }
    WriterOptions wo;
    wo.linuxConsole = linuxConsole_;
    const char* colours = std::getenv("KORVENTA_COLOURS");
    const char* colorterm = std::getenv("COLORTERM");
    wo.exactColours = colours && std::strcmp(colours, "vga") == 0 && colorterm &&
                      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
    writer_ = TerminalWriter(wo);
    winsize ws{};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        writer_.setSize(ws.ws_col, ws.ws_row);

    gFd = fd_;
    gWake = wakeWrite_;
    gEnter = enterSequence(linuxConsole_);
    gLeave = leaveSequence(linuxConsole_);
    installEndingSignals(onSignal, gEndActions);
    size_t i = 0;
    for (int sig : kOtherSignals) installHandler(sig, &gOldActions[i++]);
    if (!gAtExitRegistered) {
        std::atexit(restoreAtExit);
        gAtExitRegistered = true;
    }
    gPreviousTerminate = std::set_terminate(onTerminate);

    enterRaw();
    started_ = true;
    writer_.invalidate();
    reader_ = std::thread(&Terminal::readerLoop, this);
    return true;
}

void Terminal::stop() {
    if (!started_) return;
    wakeReader('q');
    if (reader_.joinable()) reader_.join();
    restoreTerminal(false);
    restoreEndingSignals(gEndActions);
    size_t i = 0;
    for (int sig : kOtherSignals) ::sigaction(sig, &gOldActions[i++], nullptr);
    std::set_terminate(gPreviousTerminate);
    gWake = -1;
    gFd = -1;
    ::close(wakeRead_);
    ::close(wakeWrite_);
    ::close(fd_);
    fd_ = wakeRead_ = wakeWrite_ = -1;
    started_ = false;
}

unsigned Terminal::consoleShiftState() const {
    // TIOCLINUX subcode 6 (TIOCL_GETSHIFTSTATE): the kernel's modifier bits at this moment,
    // shift 0, altgr 1, ctrl 2, alt 3. The console sends Ctrl-F1 as F1, so it must be asked.
    char arg = 6;
    if (::ioctl(fd_, TIOCLINUX, &arg) != 0) return 0;
    const unsigned s = static_cast<unsigned char>(arg);
    return (s & 1 ? kModShift : 0) | (s & 4 ? kModCtrl : 0) | (s & 8 ? kModAlt : 0);
}

void Terminal::readerLoop() {
    std::string pending;
    bool pasting = false;  // between a paste's begin and end every byte is text
    char buf[512];
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int r = ::poll(fds, 2, pending.empty() ? -1 : escDelayMs_);
        if (r < 0) {
            if (errno == EINTR) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            lost_ = true;
            wake_.notify_all();
            return;
        }
        if (fds[1].revents & POLLIN) {
            ssize_t n;
            bool quit = false;
            while ((n = ::read(wakeRead_, buf, sizeof buf)) > 0)
                for (ssize_t i = 0; i < n; ++i) quit = quit || buf[i] == 'q';
            if (quit) return;
            std::lock_guard<std::mutex> lock(mutex_);
            wake_.notify_all();  // a resize or a return from a stop: the main thread redraws
        }
        const bool timedOut = r == 0;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                pending.append(buf, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                std::lock_guard<std::mutex> lock(mutex_);
                lost_ = true;
                wake_.notify_all();
                return;
            }
        }
        size_t pos = 0;
        while (pos < pending.size()) {
            const std::string_view rest = std::string_view(pending).substr(pos);
            Decoded d = pasting ? decodePasted(rest, timedOut)
                                : decodeKey(rest, timedOut, decoderOptions_);
            if (d.kind == DecodeKind::NeedMore) break;
            if (d.kind == DecodeKind::Key) {
                KeyCode code = d.code;
                if (code == key::PasteBegin) pasting = true;
                if (code == key::PasteEnd) pasting = false;
                if (!pasting && linuxConsole_ && consoleModifiable(code))
                    code = alternativeKey(withModifiers(code, consoleShiftState()));
                std::lock_guard<std::mutex> lock(mutex_);
                keys_.push_back({code, pending.substr(pos, d.length)});
                queued_.fetch_add(1, std::memory_order_relaxed);
                wake_.notify_all();
            } else if (d.kind == DecodeKind::Reply) {
                std::lock_guard<std::mutex> lock(mutex_);
                replies_.push_back(pending.substr(pos, d.length));
            }
            pos += d.length;
        }
        pending.erase(0, pos);
    }
}

void Terminal::handleEvents() {
    if (gResized) {
        gResized = 0;
        winsize ws{};
        if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
            writer_.setSize(ws.ws_col, ws.ws_row);
    }
    if (gContinued) {
        gContinued = 0;
        writer_.invalidate();
    }
}

void Terminal::present() {
    if (!started_) return;
    handleEvents();
    if (held_) return;
    lastPresentMs_ = nowMs();
    if (!source_) return;
    out_.clear();
    writer_.render(source_->frame(), out_);
    if (!out_.empty()) writeAll(fd_, out_.data(), out_.size());
}

void Terminal::presentRateLimited() {
    if (nowMs() - lastPresentMs_ >= kRefreshMs) present();
}

void Terminal::inputLost() {
    restoreTerminal(false);
    if (gHook) gHook(SIGHUP);
    std::_Exit(0);
}

KeyCode Terminal::waitKey() {
    present();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // While the terminal is too small for the screen, its notice is all the user sees:
        // keys typed then wait for the size to come back, so nothing changes unseen.
        if (!keys_.empty() && !writer_.tooSmall()) {
            QueuedKey k = std::move(keys_.front());
            keys_.pop_front();
            queued_.fetch_sub(1, std::memory_order_relaxed);
            lastBytes_ = std::move(k.bytes);
            return k.code;
        }
        if (lost_) {
            lock.unlock();
            inputLost();
        }
        if (gResized || gContinued) {
            lock.unlock();
            present();
            lock.lock();
            continue;
        }
        wake_.wait(lock);
    }
}

bool Terminal::keyWaiting() {
    // Called from busy loops: the clock is read only every few calls, and the queue is an
    // atomic count, so a poll costs no system call.
    if ((++pollCount_ & 63) == 0) presentRateLimited();
    return queued_.load(std::memory_order_relaxed) != 0;
}

std::vector<std::string> Terminal::takeReplies() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(replies_);
    return out;
}

void Terminal::writeRaw(std::string_view bytes) {
    if (!started_) return;
    present();
    writeAll(fd_, bytes.data(), bytes.size());
}

void Terminal::holdScreen(bool held) {
    if (held == held_) return;
    if (held) present();  // what the user saw up to the picture is complete
    held_ = held;
    if (!held) {
        writer_.invalidate();
        present();
    }
}

void Terminal::consoleBytes(const char*, size_t) { presentRateLimited(); }

void Terminal::bell() { writeRaw("\a"); }

void Terminal::tone(unsigned hz) {
    if (hz > 0 && !sounding_) bell();
    sounding_ = hz > 0;
}

void Terminal::pause(unsigned ms) {
    present();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace korventa::platform
