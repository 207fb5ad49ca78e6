// The narrow interfaces between the system and the machine it runs on: where keys come from,
// where console output goes, what a display shows and how the speaker sounds. The interpreter and
// the environment see only these; the terminal, the scripted stream and the headless test
// backends implement them.
#pragma once
#include <array>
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

// The cursor as a display shows it: the DOS underline, the full block, or none.
enum class CursorKind : uint8_t { Normal, Block, Hidden };

// One picture of the 80 x 25 text screen: cells of character (low byte) and attribute (high
// byte), row by row, and the cursor (absolute row and column from 1).
struct TextFrame {
    const uint16_t* cells;
    int cursorRow, cursorCol;
    CursorKind cursor;
};

// Whatever holds the text screen model; displays pull frames from it when they refresh.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual TextFrame frame() const = 0;
};

// The graphics screen as displays show it: the VGA mode of 640 x 480 pixels in 16 colours.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kPictureColours = 16;

// One picture of the graphics screen: a colour index per pixel, row by row, and the colour
// each index shows now (0xRRGGBB). The pixels are the drawer's own and stay as they are while
// a display presents them.
struct PixelFrame {
    const uint8_t* pixels;                          // kPictureWidth * kPictureHeight indices
    std::array<uint32_t, kPictureColours> palette;  // index -> 0xRRGGBB
    static constexpr size_t size() { return size_t{kPictureWidth} * kPictureHeight; }
    uint32_t rgbAt(size_t i) const { return palette[pixels[i]]; }
    // The picture as opaque 0xAARRGGBB, row by row: what a window shows.
    void toArgb(uint32_t* out) const {
        for (size_t i = 0; i < size(); ++i) out[i] = 0xFF000000u | rgbAt(i);
    }
};

// The PC speaker as far as the machine can have one. A tone keeps sounding until tone(0); the
// terminal rings its bell when a tone starts. pause is a real delay, after which the display
// shows what was drawn before it.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    virtual void bell() = 0;               // console output of character 7
    virtual void tone(unsigned hz) = 0;    // 0 = silence
    virtual void pause(unsigned ms) = 0;
};

}  // namespace korventa::platform
