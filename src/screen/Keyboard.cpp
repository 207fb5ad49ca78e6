/*
 * Hands out keys from the source either whole or as the DOS pair of 0 and scan code; pendingScan_
 * carries the second half from one call to the next.
 */
#include "screen/Keyboard.h"

namespace korventa::screen {

uint8_t Keyboard::readKey() {
    if (pendingScan_ >= 0) {
        uint8_t scan = static_cast<uint8_t>(pendingScan_);
        pendingScan_ = -1;
        return scan;
    }
    platform::KeyCode k = source_->waitKey();
    if (platform::keyChar(k) == 0) {
        pendingScan_ = platform::keyScan(k);
        return 0;
    }
    return platform::keyChar(k);
}

// A scan code still owed by readKey comes first, as a complete extended key.
platform::KeyCode Keyboard::readKeyCode() {
    if (pendingScan_ >= 0) {
        platform::KeyCode k = platform::keyExtended(static_cast<uint8_t>(pendingScan_));
        pendingScan_ = -1;
        return k;
    }
    return source_->waitKey();
}

bool Keyboard::keyPressed() { return pendingScan_ >= 0 || source_->keyWaiting(); }

}  // namespace korventa::screen
