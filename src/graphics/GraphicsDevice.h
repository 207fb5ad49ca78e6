// The graphics screen as the built-ins use it: the framebuffer (the graphics library), the
// platform's display that shows its pictures, chosen once at the first start of graphics mode,
// the lazy presenting of the picture, the keys typed into a window, and the PNG snapshot taken
// each time graphics mode closes. It joins the library to the platform, so it stands above
// both: the displays see only the pictures they are given.
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "graphics/Framebuffer.h"
#include "graphics/Png.h"
#include "platform/Devices.h"
#include "platform/GraphicsDisplay.h"

namespace korventa::graphics {

struct GraphicsOptions {
    platform::DisplayChoice display = platform::DisplayChoice::Auto;
    std::string pngPattern;         // --graphics-png=FILE; empty: no snapshots
    int terminalFd = STDOUT_FILENO;  // where a terminal display writes
    // Called with true before a terminal display takes the text area for the picture, and with
    // false after it gave it back: meanwhile the text screen's owner sends nothing to the
    // terminal (it would be drawn over the picture), and afterwards redraws it in full.
    std::function<void(bool held)> textScreenHeld;
    // A display of the caller's making instead of the one chosen (tests).
    std::function<std::unique_ptr<platform::GraphicsDisplay>()> makeDisplay;
};

class GraphicsDevice {
public:
    explicit GraphicsDevice(GraphicsOptions options = {});
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // The library itself: drawing, colours and pixels go straight to it.
    Framebuffer& fb() { return fb_; }
    const Framebuffer& fb() const { return fb_; }

    // --- mode, as the graphics start and end use it ------------------------------------------
    int registerDriver() { return fb_.registerDriver(); }
    // Enters graphics mode and shows the display (choosing it the first time). Graphics mode
    // starts even where nothing can show it; graphResult tells whether it started at all.
    void initGraph();
    int graphResult() { return fb_.graphResult(); }
    // Leaves graphics mode without waiting: writes the snapshot when asked for, then hides
    // the display. Does nothing when graphics mode is not on.
    void closeGraph();
    bool isOpen() const { return fb_.isOpen(); }
    // The text screen in the picture's place while graphics mode goes on, for text that must be
    // read now (the tracer's pauses); showPicture puts the picture back. Only a display that
    // stands where the text screen is changes anything.
    void showText();
    void showPicture();
    bool textShown() const { return textInstead_; }

    // --- the display -------------------------------------------------------------------------
    // Null until the first initGraph.
    const platform::GraphicsDisplay* display() const { return display_.get(); }
    platform::DisplayKind displayKind() const {
        return display_ ? display_->kind() : platform::DisplayKind::None;
    }
    // True when the user can see the picture (a window or the terminal).
    bool interactive() const { return displayKind() != platform::DisplayKind::None; }
    // The one line (CP866) that tells the user how to see the picture when it is not shown.
    static const std::string& noticeText();
    // Why the better displays were passed over, for diagnostics.
    const std::string& displayReasons() const { return reasons_; }
    // The last snapshot that could not be written, or empty.
    const std::string& pngError() const { return pngError_; }
    const PngSeries& pngSeries() const { return png_; }

    // --- presenting and keys -----------------------------------------------------------------
    // After drawing, and from the interpreter's periodic poll while graphics is on: presents
    // the picture if it changed and the display's interval has passed, and reads the window's
    // events. Cheap when nothing is due.
    void tick();
    // Before any key wait: the picture the user answers must be on the display.
    void presentNow();
    // A line of text (CP866) for the user to read with the picture, such as the prompt for the
    // key that ends graphics mode. True when the display shows it as text beside the picture
    // (a picture of character cells cannot show drawn letters legibly); false when the caller
    // is to draw it into the picture.
    bool caption(const std::string& text);
    // A key typed into the window, if any (reads the window's events first).
    bool pollKey(platform::KeyCode& key);
    // Window keys read but not yet taken.
    size_t pendingKeys() const { return keys_.size(); }
    // Reads the window's events now, whatever the interval; returns the keys waiting.
    size_t readWindowKeys();

private:
    void present();
    void pumpEvents();
    bool terminalKind() const;  // the display draws on the text screen's terminal

    Framebuffer fb_;
    GraphicsOptions options_;
    std::unique_ptr<platform::GraphicsDisplay> display_;
    bool shown_ = false;
    bool textInstead_ = false;  // the picture hidden for the text screen, graphics mode on
    std::string reasons_;
    PngSeries png_;
    std::string pngError_;
    std::deque<platform::KeyCode> keys_;
    uint64_t presentedVersion_ = ~uint64_t{0};
    std::chrono::steady_clock::time_point lastPresent_{};
};

// The keyboard while graphics may be shown: keys come from the terminal's source and from the
// window alike, with the same DOS codes. Without a window it is the terminal's source as is.
class GraphicsKeySource final : public platform::KeySource {
public:
    GraphicsKeySource(platform::KeySource& terminal, GraphicsDevice& graphics)
        : terminal_(terminal), graphics_(graphics) {}
    platform::KeyCode waitKey() override;
    bool keyWaiting() override;
    // The terminal's counter, or while window keys wait, a counter of those: the poll sees a
    // key from either without a system call. Window keys are read by GraphicsDevice::tick.
    const std::atomic<uint32_t>& asyncKeys() const override;

private:
    void syncWindowCount() const;

    platform::KeySource& terminal_;
    GraphicsDevice& graphics_;
    mutable std::atomic<uint32_t> windowKeys_{0};
};

}  // namespace korventa::graphics
