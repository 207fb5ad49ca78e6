/*
 * Turns a user's wish for a graphics display into a display object that can be used at once. An
 * option or environment string is matched against a name table to give a choice, and the choice
 * decides which factories are tried and in what order. Factories that give null leave a reason,
 * and the do-nothing display then stands in, so callers need no null check.
 */
#include "platform/GraphicsDisplay.h"

#ifdef __EMSCRIPTEN__
#include "platform/WebDisplay.h"
#endif

#include <cstdlib>

namespace korventa::platform {

namespace {

struct ChoiceName {
    std::string_view name;
    DisplayChoice choice;
};
constexpr ChoiceName kChoiceNames[] = {
    {"auto", DisplayChoice::Auto},       {"window", DisplayChoice::Window},
    {"terminal", DisplayChoice::Terminal}, {"kitty", DisplayChoice::Kitty},
    {"sixel", DisplayChoice::Sixel},     {"symbols", DisplayChoice::Symbols},
    {"none", DisplayChoice::None},
};

// Keeps the caller's drawing loop unchanged when there is nowhere to draw; the long interval asks
// for one present a second instead of the default 25.
class NoDisplay final : public GraphicsDisplay {
public:
    DisplayKind kind() const override { return DisplayKind::None; }
    void show() override {}
    void present(const PixelFrame&) override {}
    void hide() override {}
    int presentIntervalMs() const override { return 1000; }
};

void addReason(std::string* why, const std::string& reason) {
    if (!why || reason.empty()) return;
    if (!why->empty()) *why += "; ";
    *why += reason;
}

}  // namespace

// Matching is exact, so "Window" fails; on failure `out` keeps its value.
bool parseDisplayChoice(std::string_view text, DisplayChoice& out) {
    for (const auto& c : kChoiceNames)
        if (c.name == text) {
            out = c.choice;
            return true;
        }
    return false;
}

const char* displayKindName(DisplayKind kind) {
    switch (kind) {
    case DisplayKind::None: return "none";
    case DisplayKind::Window: return "window";
    case DisplayKind::Kitty: return "kitty";
    case DisplayKind::Sixel: return "sixel";
    case DisplayKind::Symbols: return "symbols";
    }
    return "none";
}

std::unique_ptr<GraphicsDisplay> makeNoDisplay() { return std::make_unique<NoDisplay>(); }

std::unique_ptr<GraphicsDisplay> chooseDisplay(DisplayChoice choice, int terminalFd, std::string* why) {
    std::unique_ptr<GraphicsDisplay> d;
    std::string reason;
#ifdef __EMSCRIPTEN__
    // In the browser the page's canvas is the only display there is.
    (void)terminalFd;
    (void)why;
    if (choice != DisplayChoice::None) return makeWebDisplay();
#endif
    switch (choice) {
    case DisplayChoice::None:
        break;
    case DisplayChoice::Window:
        d = makeWindowDisplay(false, &reason);
        break;
    case DisplayChoice::Auto:
        d = makeWindowDisplay(true, &reason);
        if (!d) {
            addReason(why, reason);
            // Cleared so that the window's reason, already added, is not added again after the
            // switch.
            reason.clear();
            d = makeTerminalDisplay(DisplayChoice::Auto, terminalFd, &reason);
        }
        break;
    // Terminal, Kitty, Sixel and Symbols land here; a failure does not go on to try a window.
    default:
        d = makeTerminalDisplay(choice, terminalFd, &reason);
        break;
    }
    addReason(why, reason);
    return d ? std::move(d) : makeNoDisplay();
}

// With option "foo" and variable "sixel", `bad` becomes "foo" and the result is Sixel.
DisplayChoice resolveDisplayChoice(const std::string& optionValue, std::string* bad) {
    DisplayChoice c = DisplayChoice::Auto;
    if (!optionValue.empty()) {
        if (parseDisplayChoice(optionValue, c)) return c;
        if (bad) *bad = optionValue;
    }
    const char* env = std::getenv("KORVENTA_GRAPHICS");
    if (env && *env) {
        if (parseDisplayChoice(env, c)) return c;
        // A rejected option value stays the one reported.
        if (bad && bad->empty()) *bad = env;
    }
    return DisplayChoice::Auto;
}

}  // namespace korventa::platform
