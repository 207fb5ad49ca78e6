// Console output on standard output: CP866 text as UTF-8, CR LF as one "\n". To a file or a
// pipe the other control bytes go as they are; to a terminal only those the screen itself acts
// on (bell, backspace, CR, LF), and every other as the glyph the screen shows for it, so that
// no text a program writes is taken by the terminal as a command. Buffered; flushed before
// every key wait.
#pragma once
#include <cstdio>
#include <string>

#include "platform/Devices.h"

namespace korventa::platform {

class StdoutSink : public ConsoleSink {
public:
    explicit StdoutSink(std::FILE* out, bool terminal = false) : out_(out), terminal_(terminal) {}
    ~StdoutSink() override { flush(); }
    void consoleBytes(const char* data, size_t size) override;
    void flush() override;

private:
    std::FILE* out_;
    std::string buffer_;
    bool terminal_;
    bool pendingCr_ = false;
};

}  // namespace korventa::platform
