#include "platform/StreamKeys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/Signals.h"

namespace korventa::platform {

namespace {

constexpr KeyCode kF10 = keyExtended(0x44);

struct termios savedMode;
volatile sig_atomic_t modeSaved = 0;

void onFatalSignal(int sig) {
    restoreTerminalMode();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The function keys as terminals send them after ESC: "[21~" style and SS3 "OP" style.
KeyCode decodeEscape(const std::string& seq) {
    static const struct {
        const char* seq;
        uint8_t scan;
    } kTable[] = {
        {"OP", 0x3B},   {"OQ", 0x3C},   {"OR", 0x3D},   {"OS", 0x3E},   {"[11~", 0x3B},
        {"[12~", 0x3C}, {"[13~", 0x3D}, {"[14~", 0x3E}, {"[15~", 0x3F}, {"[17~", 0x40},
        {"[18~", 0x41}, {"[19~", 0x42}, {"[20~", 0x43}, {"[21~", 0x44}, {"[A", 0x48},
        {"[B", 0x50},   {"[C", 0x4D},   {"[D", 0x4B},   {"[H", 0x47},   {"[F", 0x4F},
        {"[2~", 0x52},  {"[3~", 0x53},  {"[5~", 0x49},  {"[6~", 0x51},
    };
    for (const auto& e : kTable)
        if (seq == e.seq) return keyExtended(e.scan);
    return 0;
}

}  // namespace

void restoreTerminalMode() {
    if (modeSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

KeyCode StreamKeySource::waitKey() {
    for (;;) {
        if (ended_) return kF10;
        int c = std::fgetc(in_);
        if (c == EOF) {
            ended_ = true;
            return kF10;
        }
        if (c == '\r') {
            int d = std::fgetc(in_);
            if (d != '\n' && d != EOF) std::ungetc(d, in_);
            return 13;
        }
        if (c == '\n') return 13;
        if (c < 0x80 && !decoder_.midSequence()) return static_cast<KeyCode>(c);
        long cp = decoder_.feed(static_cast<uint8_t>(c));
        if (cp < 0) continue;
        int b = unicodeToCp866(static_cast<char32_t>(cp));
        if (b > 0) return static_cast<KeyCode>(b);
    }
}

RawTerminalKeySource::RawTerminalKeySource() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
    modeSaved = 1;
    std::atexit(restoreTerminalMode);
    // Whatever signal ends the run, the terminal is given back as it was.
    static SavedSignals endActions;
    installEndingSignals(onFatalSignal, endActions);
    struct termios raw = savedMode;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    if (pipe(wakeFd_) != 0) return;
    ok_ = true;
    reader_ = std::thread([this] { readLoop(); });
}

RawTerminalKeySource::~RawTerminalKeySource() {
    stop_ = true;
    if (wakeFd_[1] >= 0) {
        char b = 0;
        (void)!write(wakeFd_[1], &b, 1);
    }
    if (reader_.joinable()) reader_.join();
    for (int fd : wakeFd_)
        if (fd >= 0) close(fd);
    restoreTerminalMode();
}

void RawTerminalKeySource::push(KeyCode k) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keys_.push_back(k);
    }
    count_.fetch_add(1, std::memory_order_relaxed);
    cv_.notify_one();
}

void RawTerminalKeySource::readLoop() {
    Utf8Decoder decoder;
    auto readByte = [&](int timeoutMs) -> int {
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        if (poll(fds, 2, timeoutMs) <= 0 || (fds[1].revents & POLLIN)) return -1;
        unsigned char b;
        if (read(STDIN_FILENO, &b, 1) != 1) return -2;
        return b;
    };
    while (!stop_) {
        int c = readByte(-1);
        if (c == -2) {
            push(kF10);  // the terminal went away: leave as F10 would
            return;
        }
        if (c < 0) continue;
        if (c == 0x1B) {
            std::string seq;
            int d;
            while ((d = readByte(30)) >= 0) {
                seq.push_back(static_cast<char>(d));
                if (seq.size() > 1 && ((d >= 'A' && d <= 'Z') || d == '~')) break;
                if (seq.size() > 8) break;
            }
            if (seq.empty()) {
                push(27);
            } else if (KeyCode k = decodeEscape(seq)) {
                push(k);
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            push(13);
        } else if (c == 0x7F || c == 8) {
            push(8);
        } else if (c < 0x80) {
            push(static_cast<KeyCode>(c));
        } else {
            long cp = decoder.feed(static_cast<uint8_t>(c));
            if (cp < 0) continue;
            int b = unicodeToCp866(static_cast<char32_t>(cp));
            if (b > 0) push(static_cast<KeyCode>(b));
        }
    }
}

KeyCode RawTerminalKeySource::waitKey() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return !keys_.empty(); });
    KeyCode k = keys_.front();
    keys_.pop_front();
    count_.fetch_sub(1, std::memory_order_relaxed);
    return k;
}

bool RawTerminalKeySource::keyWaiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !keys_.empty();
}

}  // namespace korventa::platform
