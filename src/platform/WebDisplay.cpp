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
    void present(const graphics::Framebuffer& fb) override {
        // The colour indices and what each shows now: the page turns them into pixels.
        std::array<uint8_t, graphics::kColours * 3> palette{};
        auto shown = fb.shownPalette();
        for (int i = 0; i < graphics::kColours; ++i) {
            palette[3 * i] = shown[i].r;
            palette[3 * i + 1] = shown[i].g;
            palette[3 * i + 2] = shown[i].b;
        }
        EM_ASM({
            postMessage({t: 'picture', pixels: new Uint8Array(wasmMemory.buffer, $0, $1 * $2).slice(),
                         palette: new Uint8Array(wasmMemory.buffer, $3, 48).slice(),
                         width: $1, height: $2});
        }, fb.pixels(), graphics::kWidth, graphics::kHeight, palette.data());
    }
};

}  // namespace

std::unique_ptr<GraphicsDisplay> makeWebDisplay() { return std::make_unique<WebDisplay>(); }

}  // namespace korventa::platform
