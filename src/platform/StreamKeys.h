// Key sources for the command-line runs: keys scripted on standard input, and a plain raw
// terminal. Scripted keys come only when a read asks for one, so the interpreter's polls never
// take a key meant for a later prompt.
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
// Ctrl-C; once the stream has ended, every key read is F10.
class StreamKeySource : public KeySource {
public:
    explicit StreamKeySource(std::FILE* in) : in_(in) {}
    KeyCode waitKey() override;
    bool keyWaiting() override { return true; }
    const std::atomic<uint32_t>& asyncKeys() const override { return none_; }

private:
    std::FILE* in_;
    bool ended_ = false;
    Utf8Decoder decoder_;
    std::atomic<uint32_t> none_{0};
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
