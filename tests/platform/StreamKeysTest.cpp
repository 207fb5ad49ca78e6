// Keys scripted on a stream: decoded as the terminal front end decodes them where the forms
// agree, handed out in order, and a stop key shown to the interpreter's polls only when it is
// the next key to be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/StreamKeys.h"

namespace korventa::platform {
namespace {

constexpr KeyCode kF10 = keyExtended(0x44);

struct Piped {
    int fds[2] = {-1, -1};
    std::FILE* in = nullptr;
    Piped() {
        if (pipe(fds) == 0) in = fdopen(fds[0], "rb");
    }
    ~Piped() {
        if (fds[1] >= 0) close(fds[1]);
        if (in) std::fclose(in);
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void end() {
        close(fds[1]);
        fds[1] = -1;
    }
};

// Waits (a hang guard, far above the reader's reaction time) until the polls' counter shows v.
bool countBecomes(const StreamKeySource& keys, uint32_t v) {
    for (int i = 0; i < 1000; ++i) {
        if (keys.asyncKeys().load() == v) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(StreamKeys, BytesBecomeKeysInOrder) {
    Piped p;
    ASSERT_TRUE(p.in);
    StreamKeySource keys(p.in);
    // Enter as LF, CR LF and CR alone; UTF-8 into CP866; F10 and F1 by their escape forms; an
    // ESC that begins no known form stays a key of its own, and so do the bytes after it.
    p.send("a\r\nb\rc\n\xd0\xaf\x1b[21~\x1bOP\x1bx\x1b[99~");
    p.end();
    const std::vector<KeyCode> want = {'a', 13, 'b', 13, 'c', 13, 0x9F, kF10, keyExtended(0x3B),
                                       27,  'x', 27, '[', '9', '9', '~', kF10, kF10};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(keys.waitKey(), want[i]) << i;
}

TEST(StreamKeys, PollsSeeOnlyAStopKeyThatIsNext) {
    Piped p;
    ASSERT_TRUE(p.in);
    StreamKeySource keys(p.in);
    p.send("x\x03");
    // A key for the program is in front: the polls see nothing, and the key stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(keys.asyncKeys().load(), 0u);
    EXPECT_EQ(keys.waitKey(), 'x');
    EXPECT_TRUE(countBecomes(keys, 1));
    EXPECT_EQ(keys.waitKey(), 3);
    EXPECT_TRUE(countBecomes(keys, 0));
    p.send("\x1b[21~");
    EXPECT_TRUE(countBecomes(keys, 1));
    EXPECT_EQ(keys.waitKey(), kF10);
    // The end of the stream is an F10 for every read, but none that the polls act on.
    p.end();
    EXPECT_EQ(keys.waitKey(), kF10);
    EXPECT_EQ(keys.asyncKeys().load(), 0u);
}

}  // namespace
}  // namespace korventa::platform
