#include "platform/StreamKeys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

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

// Ends a source's reading thread: the stop request, the thread woken through its pipe and
// waited for, the pipe closed.
void endReader(std::atomic<bool>& stop, int (&wakeFd)[2], std::thread& reader) {
    stop = true;
    if (wakeFd[1] >= 0) {
        char b = 0;
        (void)!write(wakeFd[1], &b, 1);
    }
    if (reader.joinable()) reader.join();
    for (int fd : wakeFd)
        if (fd >= 0) close(fd);
}

}  // namespace

void restoreTerminalMode() {
    if (modeSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

StreamKeySource::StreamKeySource(std::FILE* in) : fd_(fileno(in)) {
    if (pipe(wakeFd_) != 0) wakeFd_[0] = wakeFd_[1] = -1;
    reader_ = std::thread([this] { readLoop(); });
}

StreamKeySource::~StreamKeySource() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    room_.notify_all();
    endReader(stop_, wakeFd_, reader_);
}

// The next byte of the stream; -1 when none came within the time (a negative time: wait as
// long as it takes), -2 at its end, on an error, or when the source is going away.
int StreamKeySource::readByte(int timeoutMs) {
    if (bufPos_ < bufLen_) return buf_[bufPos_++];
    for (;;) {
        if (stop_) return -2;
        struct pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        // Without a wake-up pipe the wait is cut into slices, to see the stop request.
        int slice = timeoutMs;
        if (wakeFd_[0] < 0 && (timeoutMs < 0 || timeoutMs > 50)) slice = 50;
        int n = poll(fds, wakeFd_[0] >= 0 ? 2 : 1, slice);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -2;
        }
        if (n == 0) {
            if (slice == timeoutMs) return -1;
            if (timeoutMs >= 0) timeoutMs -= slice;
            continue;
        }
        if (wakeFd_[0] >= 0 && (fds[1].revents & POLLIN)) return -2;
        if (fds[0].revents & POLLNVAL) return -2;
        ssize_t got = read(fd_, buf_, sizeof buf_);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return -2;
        bufPos_ = 1;
        bufLen_ = static_cast<size_t>(got);
        return buf_[0];
    }
}

void StreamKeySource::noteNext() {
    bool stopKey = !keys_.empty() && (keys_.front() == 3 || keys_.front() == kF10);
    stopNext_.store(stopKey ? 1 : 0, std::memory_order_relaxed);
}

void StreamKeySource::push(KeyCode k) {
    {
        // The polls look only at the next key: reading far ahead would only take memory (an
        // endless stream would take all of it).
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return keys_.size() < kReadAhead || stop_; });
        if (stop_) return;
        keys_.push_back(k);
        noteNext();
    }
    cv_.notify_one();
}

void StreamKeySource::readLoop() {
    Utf8Decoder decoder;
    bool afterCr = false;
    // One byte that is no part of an escape sequence.
    auto take = [&](int c) {
        if (afterCr) {
            afterCr = false;
            if (c == '\n') return;  // the second half of "\r\n"
        }
        if (c == '\r' || c == '\n') {
            afterCr = c == '\r';
            push(13);
            return;
        }
        if (c < 0x80 && !decoder.midSequence()) {
            push(static_cast<KeyCode>(c));
            return;
        }
        long cp = decoder.feed(static_cast<uint8_t>(c));
        if (cp < 0) return;
        int b = unicodeToCp866(static_cast<char32_t>(cp));
        if (b > 0) push(static_cast<KeyCode>(b));
    };
    for (;;) {
        int c = readByte(-1);
        if (c == -2) break;
        if (c != 0x1B || decoder.midSequence()) {
            take(c);
            continue;
        }
        // ESC: a function key when a sequence of the table follows at once; otherwise the
        // bytes are keys of their own.
        afterCr = false;
        std::string seq;
        bool ended = false;
        for (;;) {
            int d = readByte(30);
            if (d < 0) {
                ended = d == -2;
                break;
            }
            seq.push_back(static_cast<char>(d));
            if (seq.size() == 1 && d != '[' && d != 'O') break;
            if (seq.size() > 1 && ((d >= 'A' && d <= 'Z') || d == '~')) break;
            if (seq.size() > 8) break;
        }
        if (KeyCode k = seq.size() > 1 ? decodeEscape(seq) : 0) {
            push(k);
        } else {
            push(0x1B);
            for (char d : seq) take(static_cast<uint8_t>(d));
        }
        if (ended) break;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
    }
    cv_.notify_all();
}

KeyCode StreamKeySource::waitKey() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return !keys_.empty() || ended_; });
    if (keys_.empty()) return kF10;
    KeyCode k = keys_.front();
    keys_.pop_front();
    noteNext();
    lock.unlock();
    room_.notify_one();
    return k;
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
    endReader(stop_, wakeFd_, reader_);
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
