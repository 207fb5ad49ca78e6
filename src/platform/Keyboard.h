// The keyboard as the system reads it: readKey gives one character, an extended key as 0 and
// then its scan code on the next call; readKeyCode gives scan * 256 + character at once.
#pragma once
#include "platform/Devices.h"

namespace korventa::platform {

class Keyboard {
public:
    explicit Keyboard(KeySource* source = nullptr) { setSource(source); }
    void setSource(KeySource* source) {
        source_ = source;
        async_ = source ? &source->asyncKeys() : &noKeys_;
        setPending(-1);
    }
    KeySource* source() const { return source_; }

    uint8_t readKey();
    KeyCode readKeyCode();
    bool keyPressed();
    // Cheap test for keys that arrived on their own (no system call): the interpreter's poll.
    bool asyncKeyWaiting() const { return watched_->load(std::memory_order_relaxed) != 0; }

private:
    KeySource* source_;
    const std::atomic<uint32_t>* async_;  // the source's counter, read by every poll
    static inline const std::atomic<uint32_t> noKeys_{0};  // the counter without a source
    int pendingScan_ = -1;  // second half of an extended key already handed out by readKey
    // What the poll reads: the source's counter, or while a second half is pending a counter
    // that is never zero, so that the poll of every unification is one load.
    const std::atomic<uint32_t>* watched_ = &noKeys_;
    static inline const std::atomic<uint32_t> halfPending_{1};
    void setPending(int scan) {
        pendingScan_ = scan;
        watched_ = scan >= 0 ? &halfPending_ : async_;
    }
};

}  // namespace korventa::platform
