// The browser backend: the text screen, the keyboard and the speaker of a page. The program runs
// in a Web Worker whose memory the page shares; the page writes what the keyboard sent into the
// input block below (the bytes a terminal would send for each key, one chunk per key) and wakes
// the worker, so that a key wait blocks without spinning and the interpreter's polls see a new
// key with one relaxed load, as with the terminal's reader thread. Screens go to the page as
// messages; the page draws them.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/Devices.h"
#include "platform/KeyDecoder.h"

namespace korventa::platform {

// Shared with the page, which knows these offsets (web/page.js): keep the two in step.
struct WebInputBlock {
    static constexpr uint32_t kRingSize = 8192;        // key chunks: a length byte, then the bytes
    static constexpr uint32_t kMailSize = 4u << 20;    // one letter: a file name, then its bytes
    std::atomic<uint32_t> keys{0};      // chunks the page wrote and keys decoded, not yet read
    std::atomic<int32_t> wake{0};       // bumped by the page after every chunk and letter
    std::atomic<uint32_t> head{0};      // where the page writes the next chunk (grows forever)
    std::atomic<uint32_t> tail{0};      // where the worker reads the next chunk
    std::atomic<int32_t> mailKind{0};   // 0: the mailbox is free; else the letter's kind
    uint32_t mailNameSize = 0;          // bytes of the name at the start of `mail`
    uint32_t mailDataSize = 0;          // bytes of data after the name
    std::atomic<int32_t> stored{0};     // the page's answer to the worker's last file to store
    uint8_t ring[kRingSize];
    uint8_t mail[kMailSize];
};

// What the page may ask while the program waits for a key.
enum class WebMail : int32_t {
    PutFile = 1,   // a file uploaded into the working folder
    Download = 2,  // the editor's text, as a save would write it
    Keep = 3,      // the page is being hidden: keep a changed text now
    PutAndLoad = 4,  // an uploaded file that replaces the editor's: the editor loads it
    Changed = 5,   // another page of the site stored this file
    Removed = 6,   // another page of the site removed this file
};

class WebConsole final : public KeySource, public ConsoleSink, public SoundDevice {
public:
    WebConsole();

    // The block the page writes into; its address is given to the page at start.
    WebInputBlock& input() { return *input_; }
    void setFrameSource(const FrameSource* source) { source_ = source; }
    // Sends the screen to the page if it changed since the last time.
    void present();

    // Letters from the page, handled while a key is awaited: the kind, the name, the data.
    std::function<void(WebMail, const std::string&, const std::string&)> onMail;
    // The user paused: no key for a second after the last one.
    std::function<void()> onIdle;
    // Before every key wait, and now and then while a run computes.
    std::function<void()> onPoll;

    // --- KeySource ----------------------------------------------------------------------------
    KeyCode waitKey() override;
    bool keyWaiting() override;
    const std::atomic<uint32_t>& asyncKeys() const override { return input_->keys; }

    // --- ConsoleSink: streaming output is shown at most every kRefreshMs ------------------------
    void consoleBytes(const char* data, size_t size) override;
    void flush() override { present(); }

    // --- SoundDevice: the page's oscillator ----------------------------------------------------
    void bell() override;
    void tone(unsigned hz) override;
    void pause(unsigned ms) override;

    static constexpr int kRefreshMs = 40;
    static constexpr int kIdleMs = 1000;

private:
    bool takeChunks();
    void handleMail();
    void presentRateLimited();

    WebInputBlock* input_;
    const FrameSource* source_ = nullptr;
    std::deque<KeyCode> decoded_;  // keys of chunks already taken from the ring
    DecoderOptions options_;
    uint16_t shown_[80 * 25];      // what the page shows now
    int shownRow_ = -1, shownCol_ = -1, shownCursor_ = -1;
    double lastPresentMs_ = 0;
    unsigned pollCount_ = 0;
    unsigned toneHz_ = 0;
};

}  // namespace korventa::platform
