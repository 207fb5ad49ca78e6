// The keyboard as the system reads it: readKey gives one character, an extended key as 0 and
// then its scan code on the next call; readKeyCode gives scan * 256 + character at once.
#pragma once
#include "platform/Devices.h"

namespace korventa::screen {

class Keyboard {
public:
    explicit Keyboard(platform::KeySource* source = nullptr) : source_(source) {}
    void setSource(platform::KeySource* source) { source_ = source; pendingScan_ = -1; }
    platform::KeySource* source() const { return source_; }

    uint8_t readKey();
    platform::KeyCode readKeyCode();
    bool keyPressed();
    // Cheap test for keys that arrived on their own (no system call): the interpreter's poll.
    bool asyncKeyWaiting() const {
        return pendingScan_ >= 0 ||
               (source_ && source_->asyncKeys().load(std::memory_order_relaxed) != 0);
    }

private:
    platform::KeySource* source_;
    int pendingScan_ = -1;  // second half of an extended key already handed out by readKey
};

}  // namespace korventa::screen
