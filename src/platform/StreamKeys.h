// Key sources for the command-line runs: keys scripted on standard input, and a plain raw
// terminal. Scripted keys are handed out in order, each when a read asks for one; the
// interpreter's polls see only a stop key that is the next to be read, so that they never take
// a key meant for a later prompt.
#pragma once
#include <cstdio>
#include <deque>
#include <mutex>
#include <condition_variable>
#include <thread>

#include "platform/Cp866.h"
#include "platform/Devices.h"

namespace korventa::platform {

// Bytes of a stream as DOS keys: UTF-8 decoded into CP866, "\n" and "\r\n" as Enter, byte 3 as
// Ctrl-C, the function keys' escape forms as those keys; once the stream has ended, every key
// read is F10. A thread of its own reads the bytes as they arrive, so that F10 or Ctrl-C sent
// while a query computes reaches the interpreter's polls.
class StreamKeySource : public KeySource {
public:
    explicit StreamKeySource(std::FILE* in);
    ~StreamKeySource() override;
    StreamKeySource(const StreamKeySource&) = delete;
    StreamKeySource& operator=(const StreamKeySource&) = delete;
    KeyCode waitKey() override;
    bool keyWaiting() override { return true; }
    const std::atomic<uint32_t>& asyncKeys() const override { return stopNext_; }

private:
    void readLoop();
    int readByte(int timeoutMs);
    void push(KeyCode k);
    void noteNext();  // with mutex_ held

    int fd_;
    int wakeFd_[2] = {-1, -1};
    unsigned char buf_[4096];
    size_t bufPos_ = 0, bufLen_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable cv_;    // a key or the end has come
    std::condition_variable room_;  // the keys read ahead leave room for more
    static constexpr size_t kReadAhead = 4096;
    std::deque<KeyCode> keys_;
    bool ended_ = false;                 // the stream has no more bytes (guarded by mutex_)
    std::atomic<uint32_t> stopNext_{0};  // 1 while the next key to be read is F10 or Ctrl-C
    std::atomic<bool> stop_{false};
};

// A terminal in raw mode, read by a thread of its own: printable keys, Enter, Backspace,
// Ctrl-C and the function keys' common escape forms. Restores the terminal when destroyed.
class RawTerminalKeySource : public KeySource {
public:
    RawTerminalKeySource();
    ~RawTerminalKeySource() override;
    bool ok() const { return ok_; }
    KeyCode waitKey() override;
    bool keyWaiting() override;
    const std::atomic<uint32_t>& asyncKeys() const override { return count_; }

private:
    void readLoop();
    void push(KeyCode k);

    bool ok_ = false;
    int wakeFd_[2] = {-1, -1};
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<KeyCode> keys_;
    std::atomic<uint32_t> count_{0};
    std::atomic<bool> stop_{false};
};

// Restores the terminal's saved mode; safe to call from a signal handler.
void restoreTerminalMode();

}  // namespace korventa::platform
