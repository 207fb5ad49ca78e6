// The narrow interfaces between the system and the machine it runs on: where keys come from and
// where console output goes. The interpreter and the environment see only these; the terminal,
// the scripted stream and the headless test backends implement them.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace korventa::platform {

// DOS key code: scan code * 256 + character; character 0 marks an extended key.
using KeyCode = uint16_t;

constexpr KeyCode keyExtended(uint8_t scan) { return static_cast<KeyCode>(scan << 8); }
constexpr uint8_t keyChar(KeyCode k) { return static_cast<uint8_t>(k & 0xFF); }
constexpr uint8_t keyScan(KeyCode k) { return static_cast<uint8_t>(k >> 8); }

class KeySource {
public:
    virtual ~KeySource() = default;
    // Waits for the next key.
    virtual KeyCode waitKey() = 0;
    // True when waitKey would return without waiting.
    virtual bool keyWaiting() = 0;
    // Counts keys that arrived asynchronously and wait to be read. The interpreter's polls in
    // its inner loops read this with one relaxed load, never a system call; sources that
    // deliver keys only on request (scripted input) leave it at zero.
    virtual const std::atomic<uint32_t>& asyncKeys() const = 0;
};

class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    // Bytes written through console output, CP866, in order.
    virtual void consoleBytes(const char* data, size_t size) = 0;
    virtual void flush() = 0;
};

}  // namespace korventa::platform
