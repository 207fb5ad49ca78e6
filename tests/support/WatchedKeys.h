// Keys from a script; before handing out each key it lets the test look at the screen, which
// is how a dialog is seen while it waits.
#pragma once
#include <functional>

#include "platform/Headless.h"

namespace korventa::testing {

class WatchedKeys final : public platform::KeySource {
public:
    std::function<void()> onWait;
    platform::ScriptedKeys keys;
    platform::KeyCode waitKey() override {
        if (onWait) onWait();
        return keys.waitKey();
    }
    bool keyWaiting() override { return keys.keyWaiting(); }
    const std::atomic<uint32_t>& asyncKeys() const override { return keys.asyncKeys(); }
};

}  // namespace korventa::testing
