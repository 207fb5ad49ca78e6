// The PNG writer where no compression library is at hand (the browser build): the same 4-bit
// palette image as the desktop writes, its picture data in stored (uncompressed) deflate blocks,
// which every PNG reader takes. A 640 x 480 snapshot is about 150 KB this way.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/Png.h"
#include "platform/FileNames.h"

namespace korventa::graphics {

namespace {

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32 check.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(~n));
        out.push_back(static_cast<uint8_t>(~n >> 8));
        out.insert(out.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, (b << 16) | a);
    return out;
}

}  // namespace

bool writePng(const Framebuffer& fb, const std::string& path, std::string* message) {
    // Each row: filter type 0, then two pixels per byte, the left one in the high nibble.
    const size_t rowBytes = kWidth / 2;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * kHeight);
    const uint8_t* src = fb.pixels();
    for (int y = 0; y < kHeight; ++y) {
        raw.push_back(0);
        const uint8_t* row = src + static_cast<size_t>(y) * kWidth;
        for (size_t x = 0; x < rowBytes; ++x)
            raw.push_back(static_cast<uint8_t>((row[2 * x] << 4) | (row[2 * x + 1] & 0x0F)));
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, kWidth);
    put32(header, kHeight);
    header.insert(header.end(), {4, 3, 0, 0, 0});  // 4 bits, palette, deflate, no filter, no interlace
    chunk(png, "IHDR", header);
    std::vector<uint8_t> palette;
    for (const auto& c : fb.shownPalette()) palette.insert(palette.end(), {c.r, c.g, c.b});
    chunk(png, "PLTE", palette);
    chunk(png, "IDAT", zlibStored(raw));
    chunk(png, "IEND", {});

    bool special = false;
    std::FILE* file = platform::openForWriting(path, platform::OpenWrite::Replace, &special);
    if (!file) {
        if (message) *message = path + ": " + (special ? "not a regular file" : std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (std::fclose(file) != 0 || !written) {
        if (message) *message = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace korventa::graphics
