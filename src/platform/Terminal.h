// The terminal backend: the text screen and the keyboard on the controlling terminal. It owns
// raw mode, the alternate screen and the key modes asked of the terminal, the reader that
// decodes keys as they arrive (so that polls cost no system call), the presentation of the
// screen model through the writer, resizes, the bell, and putting the terminal back exactly as
// it was on every way out: a normal end, exit(), an uncaught exception and fatal signals.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Devices.h"
#include "platform/KeyDecoder.h"
#include "platform/TerminalWriter.h"

namespace korventa::platform {

class Terminal final : public KeySource, public ConsoleSink, public SoundDevice {
public:
    Terminal() = default;
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Takes /dev/tty. False, with the reason in error(), when there is no terminal or another
    // Terminal is active (the signal handlers serve one).
    bool start();
    // Puts the terminal back and stops the reader; also done by the destructor.
    void stop();
    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    bool linuxConsole() const { return linuxConsole_; }

    // The screen model shown; present() sends what changed since the last present.
    void setFrameSource(const FrameSource* source) { source_ = source; }
    void present();

    // --- KeySource: keys decoded by the reader thread, queued in order ---------------------------
    KeyCode waitKey() override;
    bool keyWaiting() override;
    const std::atomic<uint32_t>& asyncKeys() const override { return queued_; }
    // The bytes that made the key waitKey returned last (for the key test's display).
    const std::string& lastKeyBytes() const { return lastBytes_; }
    // Answers of the terminal to queries (device attributes, graphics support) that arrived
    // since the last call, oldest first. Graphics detection asks and reads them here.
    std::vector<std::string> takeReplies();
    // Sends bytes as they are, after the screen is brought up to date (graphics protocols).
    void writeRaw(std::string_view bytes);
    // While a picture stands on the text area, the text screen is not sent: its changes would
    // be drawn over the picture. Letting go repaints the whole screen, which the picture's
    // going has cleared.
    void holdScreen(bool held);

    // --- ConsoleSink: streaming console output is shown at most every kRefreshMs ---------------
    void consoleBytes(const char* data, size_t size) override;
    void flush() override { present(); }

    // --- SoundDevice: the bell for a tone, real pauses -----------------------------------------
    void bell() override;
    void tone(unsigned hz) override;
    void pause(unsigned ms) override;

    // Runs after the terminal is restored when the program ends abnormally: a fatal or ending
    // signal (its number), or the terminal gone (SIGHUP). From a signal handler it may use only
    // async-signal-safe calls (open, write, close); the program then ends with the signal.
    using ExitHook = void (*)(int signal);
    static void setExitHook(ExitHook hook);

    // What start sends to the terminal, and what every way out sends to undo it.
    static std::string_view enterSequence(bool linuxConsole);
    static std::string_view leaveSequence(bool linuxConsole);

    // Streaming output is shown at this interval: often enough to look live, seldom enough
    // that a program writing in a loop is not slowed by the terminal.
    static constexpr int kRefreshMs = 40;

private:
    struct QueuedKey {
        KeyCode code;
        std::string bytes;
    };
    void readerLoop();
    void handleEvents();
    void presentRateLimited();
    unsigned consoleShiftState() const;
    [[noreturn]] void inputLost();

    bool started_ = false;
    bool linuxConsole_ = false;
    std::string error_;
    int fd_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;  // self-pipe: signal handlers and stop() wake the reader
    int escDelayMs_ = 40;                 // how long a lone Esc waits for the rest of a sequence
    DecoderOptions decoderOptions_;
    const FrameSource* source_ = nullptr;
    TerminalWriter writer_;
    std::string out_;
    bool sounding_ = false;
    bool held_ = false;  // a picture has the text area: present() sends nothing
    long long lastPresentMs_ = 0;
    unsigned pollCount_ = 0;

    std::thread reader_;
    std::mutex mutex_;                 // guards keys_, replies_, lost_
    std::condition_variable wake_;
    std::deque<QueuedKey> keys_;
    std::vector<std::string> replies_;
    bool lost_ = false;                // the terminal gave end of input or an error
    std::atomic<uint32_t> queued_{0};
    std::string lastBytes_;
};

}  // namespace korventa::platform
