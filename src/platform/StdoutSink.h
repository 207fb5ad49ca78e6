// Console output on standard output: CP866 text as UTF-8, CR LF as one "\n", control bytes as
// they are. Buffered; flushed before every key wait.
#pragma once
#include <cstdio>
#include <string>

#include "platform/Devices.h"

namespace korventa::platform {

class StdoutSink : public ConsoleSink {
public:
    explicit StdoutSink(std::FILE* out) : out_(out) {}
    ~StdoutSink() override { flush(); }
    void consoleBytes(const char* data, size_t size) override;
    void flush() override;

private:
    std::FILE* out_;
    std::string buffer_;
    bool pendingCr_ = false;
};

}  // namespace korventa::platform
