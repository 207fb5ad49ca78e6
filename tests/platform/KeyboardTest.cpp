// The keyboard's poll: a key that arrived on its own, or the second half of an extended key
// already begun, is waiting; nothing else is.
#include <gtest/gtest.h>

#include <deque>

#include "platform/Keyboard.h"

namespace korventa::platform {
namespace {

class QueuedKeys : public KeySource {
public:
    KeyCode waitKey() override {
        KeyCode k = keys.front();
        keys.pop_front();
        arrived.store(static_cast<uint32_t>(keys.size()));
        return k;
    }
    bool keyWaiting() override { return !keys.empty(); }
    const std::atomic<uint32_t>& asyncKeys() const override { return arrived; }
    void push(KeyCode k) {
        keys.push_back(k);
        arrived.store(static_cast<uint32_t>(keys.size()));
    }
    std::deque<KeyCode> keys;
    std::atomic<uint32_t> arrived{0};
};

TEST(KeyboardTest, PollSeesArrivedKeysAndThePendingHalfOfAnExtendedKey) {
    QueuedKeys source;
    Keyboard kbd(&source);
    EXPECT_FALSE(kbd.asyncKeyWaiting());
    source.push(keyExtended(0x44));  // F10
    EXPECT_TRUE(kbd.asyncKeyWaiting());
    EXPECT_EQ(kbd.readKey(), 0);
    // The source is empty now; the scan code is still to be read.
    EXPECT_TRUE(kbd.asyncKeyWaiting());
    EXPECT_TRUE(kbd.keyPressed());
    EXPECT_EQ(kbd.readKey(), 0x44);
    EXPECT_FALSE(kbd.asyncKeyWaiting());

    source.push(keyExtended(0x3B));  // F1, read whole by readKeyCode after its first half
    EXPECT_EQ(kbd.readKey(), 0);
    EXPECT_EQ(kbd.readKeyCode(), keyExtended(0x3B));
    EXPECT_FALSE(kbd.asyncKeyWaiting());

    // A new source forgets the half of the old one's key.
    source.push(keyExtended(0x44));
    EXPECT_EQ(kbd.readKey(), 0);
    QueuedKeys other;
    kbd.setSource(&other);
    EXPECT_FALSE(kbd.asyncKeyWaiting());
    other.push('a');
    EXPECT_TRUE(kbd.asyncKeyWaiting());
    EXPECT_EQ(kbd.readKey(), 'a');
}

}  // namespace
}  // namespace korventa::platform
