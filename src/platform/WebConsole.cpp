#include "platform/WebConsole.h"

#include <emscripten.h>

#include <cstring>
#include <string_view>

namespace korventa::platform {

namespace {

// The block lives as long as the module: the page holds its address.
WebInputBlock gInput;

double nowMs() { return emscripten_get_now(); }

// Blocks on the page's wake counter while it still reads `seen`, at most `ms` (negative: no
// limit). True when the wait ran out.
bool waitForPage(std::atomic<int32_t>& wake, int32_t seen, int ms) {
    auto* word = reinterpret_cast<int32_t*>(&wake);
    const int64_t ns = ms < 0 ? -1 : int64_t(ms) * 1000000;
    return __builtin_wasm_memory_atomic_wait32(word, seen, ns) == 2;
}

}  // namespace

WebConsole::WebConsole() : input_(&gInput) {
    std::memset(shown_, 0, sizeof shown_);
    // Each chunk is one whole key as the page encoded it: Backspace comes as DEL.
    options_.backspaceIsCtrlH = false;
}

bool WebConsole::takeChunks() {
    WebInputBlock& in = *input_;
    uint32_t tail = in.tail.load(std::memory_order_relaxed);
    const uint32_t head = in.head.load(std::memory_order_acquire);
    bool any = false;
    while (tail != head) {
        const uint32_t size = in.ring[tail % WebInputBlock::kRingSize];
        std::string bytes;
        for (uint32_t i = 1; i <= size; ++i) bytes += char(in.ring[(tail + i) % WebInputBlock::kRingSize]);
        tail += size + 1;
        // A chunk is complete: nothing more of it will come, so a lone Esc is the Esc key.
        uint32_t added = 0;
        std::string_view rest(bytes);
        while (!rest.empty()) {
            const Decoded d = decodeKey(rest, true, options_);
            if (d.length == 0) break;
            if (d.kind == DecodeKind::Key) {
                decoded_.push_back(d.code);
                ++added;
            }
            rest.remove_prefix(std::min(d.length, rest.size()));
        }
        // The chunk counted once; its keys count each.
        in.keys.fetch_add(added, std::memory_order_relaxed);
        in.keys.fetch_sub(1, std::memory_order_relaxed);
        any = true;
    }
    in.tail.store(tail, std::memory_order_release);
    return any;
}

bool WebConsole::keyWaiting() {
    if ((++pollCount_ & 63) == 0) {
        presentRateLimited();
        if (onPoll) onPoll();
    }
    if (!decoded_.empty()) return true;
    if (input_->keys.load(std::memory_order_relaxed) == 0) return false;
    takeChunks();
    return !decoded_.empty();
}

KeyCode WebConsole::waitKey() {
    if (onPoll) onPoll();
    bool idleDone = false;
    for (;;) {
        const int32_t seen = input_->wake.load(std::memory_order_acquire);
        takeChunks();
        if (!decoded_.empty()) {
            // Keys typed ahead (a paste) are taken without showing every screen between them.
            presentRateLimited();
            const KeyCode k = decoded_.front();
            decoded_.pop_front();
            input_->keys.fetch_sub(1, std::memory_order_relaxed);
            return k;
        }
        present();
        if (input_->mailKind.load(std::memory_order_acquire) != 0) {
            handleMail();
            if (onPoll) onPoll();
            present();
            continue;
        }
        if (waitForPage(input_->wake, seen, idleDone ? -1 : kIdleMs) && !idleDone) {
            idleDone = true;
            if (onIdle) onIdle();
        }
    }
}

void WebConsole::handleMail() {
    WebInputBlock& in = *input_;
    const auto kind = static_cast<WebMail>(in.mailKind.load(std::memory_order_acquire));
    const uint32_t nameSize = std::min(in.mailNameSize, WebInputBlock::kMailSize);
    const uint32_t dataSize = std::min(in.mailDataSize, WebInputBlock::kMailSize - nameSize);
    std::string name(reinterpret_cast<const char*>(in.mail), nameSize);
    std::string data(reinterpret_cast<const char*>(in.mail) + nameSize, dataSize);
    // The mailbox is free again before the letter is acted on: the answer may be a new letter.
    in.mailKind.store(0, std::memory_order_release);
    if (onMail) onMail(kind, name, data);
    EM_ASM(postMessage({t: 'mailDone'}));
}

void WebConsole::present() {
    lastPresentMs_ = nowMs();
    if (!source_) return;
    const TextFrame f = source_->frame();
    const int cursor = static_cast<int>(f.cursor);
    if (std::memcmp(shown_, f.cells, sizeof shown_) == 0 && f.cursorRow == shownRow_ &&
        f.cursorCol == shownCol_ && cursor == shownCursor_)
        return;
    std::memcpy(shown_, f.cells, sizeof shown_);
    shownRow_ = f.cursorRow;
    shownCol_ = f.cursorCol;
    shownCursor_ = cursor;
    EM_ASM({
        postMessage({t: 'frame', cells: new Uint16Array(wasmMemory.buffer, $0, 2000).slice(),
                     row: $1, col: $2, cursor: $3});
    }, shown_, shownRow_, shownCol_, shownCursor_);
}

void WebConsole::presentRateLimited() {
    if (nowMs() - lastPresentMs_ >= kRefreshMs) present();
}

void WebConsole::consoleBytes(const char*, size_t) { presentRateLimited(); }

void WebConsole::bell() { EM_ASM(postMessage({t: 'bell'})); }

void WebConsole::tone(unsigned hz) {
    if (hz == toneHz_) return;
    toneHz_ = hz;
    EM_ASM(postMessage({t: 'tone', hz: $0}), hz);
}

void WebConsole::pause(unsigned ms) {
    present();
    // A real delay: keys typed meanwhile wait in the ring.
    static std::atomic<int32_t> never{0};
    const double end = nowMs() + ms;
    for (double left = ms; left > 0; left = end - nowMs())
        waitForPage(never, 0, static_cast<int>(left) + 1);
}

}  // namespace korventa::platform
