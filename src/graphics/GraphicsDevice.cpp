/*
 * Joins the framebuffer in memory to a display chosen once, and gathers the keys typed into that
 * display. Drawing only changes the framebuffer; tick and presentNow read the display's events
 * into a queue, then send the picture if its version differs from the one last presented. The
 * display is used only while shown_ is set, which initGraph and showPicture do and closeGraph and
 * showText undo. GraphicsKeySource sits on top and merges the queue with the terminal's keys.
 */
#include "graphics/GraphicsDevice.h"

#include <thread>

#include "platform/Cp866.h"

namespace korventa::graphics {

using platform::DisplayKind;
using platform::KeyCode;

GraphicsDevice::GraphicsDevice(GraphicsOptions options)
    : options_(std::move(options)), png_(options_.pngPattern) {
    noticeText();  // made now, so that no report has to allocate it later
}

// Graphics mode still on at the end is closed properly: the snapshot is written and the terminal
// given back.
GraphicsDevice::~GraphicsDevice() { closeGraph(); }

const std::string& GraphicsDevice::noticeText() {
    static const std::string text =
        platform::utf8ToCp866("Рисунок не показан: нужен рабочий стол, терминал с графикой или --graphics-png");
    return text;
}

void GraphicsDevice::initGraph() {
    fb_.initGraph();
    // After a failed start no display is chosen or shown; the caller learns the reason from
    // graphResult.
    if (!fb_.isOpen()) return;
    if (!display_)
        display_ = options_.makeDisplay
                       ? options_.makeDisplay()
                       : platform::chooseDisplay(options_.display, options_.terminalFd, &reasons_);
    textInstead_ = false;
    // Entering again while the picture is up skips the showing but still clears old keys and
    // presents the fresh screen. After showText the picture is hidden, so it is shown anew.
    if (!shown_) {
        if (terminalKind() && options_.textScreenHeld) options_.textScreenHeld(true);
        display_->show();
        shown_ = true;
    }
    keys_.clear();
    presentedVersion_ = ~uint64_t{0};
    present();
}

void GraphicsDevice::closeGraph() {
    if (!fb_.isOpen()) return;
    // The snapshot is taken while graphics mode is still on, before the framebuffer is closed. A
    // failure is only remembered in pngError_ and does not stop the closing.
    if (png_.enabled()) {
        std::string message;
        pngError_ = png_.write(fb_, &message) ? std::string() : message;
    }
    fb_.closeGraph();
    if (display_ && shown_) {
        // The display lets go of the terminal before the text screen's owner is told to redraw;
        // the other way round, hiding could spoil the new text. If showText has already hidden the
        // picture, both steps are passed over.
        display_->hide();
        shown_ = false;
        if (terminalKind() && options_.textScreenHeld) options_.textScreenHeld(false);
    }
    textInstead_ = false;
    keys_.clear();
}

void GraphicsDevice::showText() {
    if (!fb_.isOpen() || !display_ || !shown_ || !terminalKind()) return;
    display_->hide();
    shown_ = false;
    textInstead_ = true;
    if (options_.textScreenHeld) options_.textScreenHeld(false);
}

void GraphicsDevice::showPicture() {
    // textInstead_ is set only by showText, which has checked that there is a display and that it
    // is a terminal one, so neither is tested again here.
    if (!textInstead_ || !fb_.isOpen()) return;
    textInstead_ = false;
    if (options_.textScreenHeld) options_.textScreenHeld(true);
    display_->show();
    shown_ = true;
    presentedVersion_ = ~uint64_t{0};
    present();
}

void GraphicsDevice::present() {
    if (!display_ || !shown_) return;
    display_->present(fb_.picture());
    presentedVersion_ = fb_.version();
    lastPresent_ = std::chrono::steady_clock::now();
}

void GraphicsDevice::pumpEvents() {
    if (display_ && shown_) display_->pump(keys_);
}

void GraphicsDevice::tick() {
    if (!display_ || !shown_) return;
    auto now = std::chrono::steady_clock::now();
    // The interval holds back reading events as well as presenting: at 50 ms, a call 30 ms after
    // the last look returns at once.
    if (now - lastPresent_ < std::chrono::milliseconds(display_->presentIntervalMs())) return;
    pumpEvents();
    if (fb_.version() != presentedVersion_) present();
    else lastPresent_ = now;  // events were read; the next look is one interval away
}

void GraphicsDevice::presentNow() {
    pumpEvents();
    if (fb_.version() != presentedVersion_) present();
}

bool GraphicsDevice::caption(const std::string& text) {
    if (!display_ || !shown_ || !display_->caption(text)) return false;
    present();
    return true;
}

bool GraphicsDevice::terminalKind() const {
    const DisplayKind k = displayKind();
    return k == DisplayKind::Kitty || k == DisplayKind::Sixel || k == DisplayKind::Symbols;
}

size_t GraphicsDevice::readWindowKeys() {
    pumpEvents();
    return keys_.size();
}

bool GraphicsDevice::pollKey(KeyCode& key) {
    // Keys already queued are handed out first, in the order typed; events are read only when the
    // queue is empty.
    if (keys_.empty()) pumpEvents();
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    return true;
}

// ---- keys from both sides --------------------------------------------------------------------

namespace {
constexpr auto kKeyWaitSlice = std::chrono::milliseconds(10);  // how often a wait looks at both
}

KeyCode GraphicsKeySource::waitKey() {
    graphics_.presentNow();
    // Without a window nothing else has to be watched, so after any queued key the wait can block
    // in the terminal's source.
    if (graphics_.displayKind() != DisplayKind::Window) {
        KeyCode k;
        if (graphics_.pollKey(k)) return k;
        return terminal_.waitKey();
    }
    // Neither side may block here, or keys from the other would go unseen. Both are asked in turn
    // with a short sleep between, and the terminal's waitKey is called only once it has a key.
    for (;;) {
        KeyCode k;
        if (graphics_.pollKey(k)) return k;
        if (terminal_.keyWaiting()) return terminal_.waitKey();
        // The window shows what was drawn last also while the wait goes on (a window that was
        // covered is drawn again).
        graphics_.tick();
        std::this_thread::sleep_for(kKeyWaitSlice);
    }
}

bool GraphicsKeySource::keyWaiting() {
    if (graphics_.readWindowKeys() > 0) return true;
    return terminal_.keyWaiting();
}

// Which counter is returned depends on the queue at that moment, so a caller should ask again at
// each poll and not keep the reference. No events are read here.
const std::atomic<uint32_t>& GraphicsKeySource::asyncKeys() const {
    size_t n = graphics_.pendingKeys();
    if (n == 0) return terminal_.asyncKeys();
    windowKeys_.store(static_cast<uint32_t>(n), std::memory_order_relaxed);
    return windowKeys_;
}

}  // namespace korventa::graphics
