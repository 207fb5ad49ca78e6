#include "platform/WebDisplay.h"

#include <emscripten.h>

#include <array>

namespace korventa::platform {

namespace {

class WebDisplay final : public GraphicsDisplay {
public:
    // A window of its own, as far as the system can tell: the picture shows beside nothing,
    // and the text screen is untouched underneath it.
    DisplayKind kind() const override { return DisplayKind::Window; }
    void show() override { EM_ASM(postMessage({t: 'graphics', on: true})); }
    void hide() override { EM_ASM(postMessage({t: 'graphics', on: false})); }
    void present(const PixelFrame& frame) override {
        // The colour indices and what each shows now: the page turns them into pixels.
        std::array<uint8_t, kPictureColours * 3> palette{};
        for (int i = 0; i < kPictureColours; ++i) {
            palette[3 * i] = static_cast<uint8_t>(frame.palette[i] >> 16);
            palette[3 * i + 1] = static_cast<uint8_t>(frame.palette[i] >> 8);
            palette[3 * i + 2] = static_cast<uint8_t>(frame.palette[i]);
        }
        EM_ASM({
            postMessage({t: 'picture', pixels: new Uint8Array(wasmMemory.buffer, $0, $1 * $2).slice(),
                         palette: new Uint8Array(wasmMemory.buffer, $3, 48).slice(),
                         width: $1, height: $2});
        }, frame.pixels, kPictureWidth, kPictureHeight, palette.data());
    }
};

}  // namespace

std::unique_ptr<GraphicsDisplay> makeWebDisplay() { return std::make_unique<WebDisplay>(); }

}  // namespace korventa::platform
