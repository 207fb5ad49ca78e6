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
        pendingScan_ = -1;
    }
    KeySource* source() const { return source_; }

    uint8_t readKey();
    KeyCode readKeyCode();
    bool keyPressed();
    // Cheap test for keys that arrived on their own (no system call): the interpreter's poll.
    bool asyncKeyWaiting() const {
        return pendingScan_ >= 0 || async_->load(std::memory_order_relaxed) != 0;
    }

private:
    KeySource* source_;
    const std::atomic<uint32_t>* async_;  // the source's counter, read by every poll
    static inline const std::atomic<uint32_t> noKeys_{0};  // the counter without a source
    int pendingScan_ = -1;  // second half of an extended key already handed out by readKey
};

}  // namespace korventa::platform
