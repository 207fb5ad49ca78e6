/*
 * Translates console bytes one at a time into a buffer, which goes to the stream on a flush or
 * once a call leaves it above 65536 bytes.
 */
#include "platform/StdoutSink.h"

#include "platform/Cp866.h"

namespace korventa::platform {

void StdoutSink::consoleBytes(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = static_cast<uint8_t>(data[i]);
        // The CR may have ended the previous call: "A\r" and then "\nB" still give "A\nB".
        if (pendingCr_) {
            pendingCr_ = false;
            if (b == '\n') {
                buffer_.push_back('\n');
                continue;
            }
            // The byte after a lone CR is still handled below, so CR CR LF gives "\r\n".
            buffer_.push_back('\r');
        }
        if (b == '\r') {
            pendingCr_ = true;
        } else if ((b < 0x20 || b == 0x7F) && (!terminal_ || b == 7 || b == 8 || b == '\n')) {
            buffer_.push_back(static_cast<char>(b));
        } else {
            buffer_.append(cp866GlyphUtf8(b));
        }
    }
    if (buffer_.size() > 1 << 16) flush();
}

void StdoutSink::flush() {
    if (!buffer_.empty()) {
        std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
        buffer_.clear();
    }
    std::fflush(out_);
}

}  // namespace korventa::platform
