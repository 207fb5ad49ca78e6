/*
 * Hands out keys from the source, keeping the scan half of an extended key between calls so that
 * it is delivered before the source is asked again.
 */
#include "platform/Keyboard.h"

namespace korventa::platform {

uint8_t Keyboard::readKey() {
    if (pendingScan_ >= 0) {
        uint8_t scan = static_cast<uint8_t>(pendingScan_);
        setPending(-1);
        return scan;
    }
    KeyCode k = source_->waitKey();
    // F1 (3B00h) comes out as 0, then 3Bh.
    if (keyChar(k) == 0) {
        setPending(keyScan(k));
        return 0;
    }
    return keyChar(k);
}

KeyCode Keyboard::readKeyCode() {
    if (pendingScan_ >= 0) {
        KeyCode k = keyExtended(static_cast<uint8_t>(pendingScan_));
        setPending(-1);
        return k;
    }
    return source_->waitKey();
}

bool Keyboard::keyPressed() { return pendingScan_ >= 0 || source_->keyWaiting(); }

}  // namespace korventa::platform
