// The graphics built-ins: entering and leaving graphics mode, the drawing and background
// colours, points, lines, rectangles, circles and flood fills on the 16-colour screen. Their
// own rule: an unbound coordinate stretches the figure over the whole screen in that direction
// (a point becomes a line, a line a filled triangle or band), and an unbound colour is read
// instead of set.
#include "graphics/Framebuffer.h"
#include "graphics/GraphicsDevice.h"
#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

namespace {

// Where ТЕКСТ writes its prompt: x = 100, maxY - 20.
constexpr int kPromptX = 100;
constexpr int kPromptRise = 20;

// An argument left open: a variable, run-time or of the clause text the goal is read from.
bool openArg(const Node* n) { return n->kind == NK_VAR || n->kind == NK_CVAR; }
bool integer(const Node* n) { return n->kind == NK_INT; }

// Coordinates are the language's 16-bit integers: sums and neighbours wrap as they do there.
int wrap(int v) { return static_cast<int16_t>(v); }
// The sum wraps before it is halved, so half(30000 + 10000) first becomes -25536 and gives -12768,
// not 20000.
int half(int sum) { return wrap(sum) / 2; }  // truncating toward zero

// Returns void so that a handler can leave with "return argError(*this)"; drawingGoal pairs it
// with a null pointer through the comma operator.
void argError(Interpreter& in) {
    in.successFlag = false;
    in.raiseWithChain(kErrBuiltinArgs);
}

// Shared by the point, line and circle goals for the cases where the figure covers the whole
// screen.
void fillScreen(graphics::Framebuffer& fb, int c, int mx, int my) {
    fb.setFillStyle(graphics::FS_SOLID, c);
    fb.bar(0, 0, mx, my);
}

}  // namespace

// Out of line, where the device's type is complete.
builtins::GraphicsState::GraphicsState() = default;
builtins::GraphicsState::~GraphicsState() = default;

// Creates a device without a display the first time one is needed and none is set. The raw pointer
// is what the other methods use; ownGraphicsDevice merely keeps the device made here alive.
graphics::GraphicsDevice& Interpreter::graphicsScreen() {
    if (!graphicsDevice) {
        graphics::GraphicsOptions options;
        options.display = platform::DisplayChoice::None;
        ownGraphicsDevice = std::make_unique<graphics::GraphicsDevice>(std::move(options));
        graphicsDevice = ownGraphicsDevice.get();
    }
    return *graphicsDevice;
}

// The picture is kept apart from the text screen, which graphics mode never touches: the text
// goes on at its cursor, below everything written before and during graphics mode.
void Interpreter::closeGraphics() {
    graphicsOn = false;
    if (graphicsDevice) graphicsDevice->closeGraph();
}

void Interpreter::showTextForTrace() {
    if (graphicsOn && graphicsDevice) graphicsDevice->showText();
}

std::string Interpreter::graphicsMessage() const { return graphics::graphErrorMsg(lastGraphResult); }

// A repeated call in graphics mode changes nothing. Both failure paths return before graphicsOn is
// set, so drawing goals go on being refused by drawingGoal.
void Interpreter::biInitGraph(Activation&) {
    if (!graphicsOn) {
        graphics::GraphicsDevice& dev = graphicsScreen();
        // A failed registration has its own error code and leaves lastGraphResult as it was,
        // because graphResult has not been asked yet.
        if (dev.registerDriver() < 0) {
            errorCode = kErrNoGraphics;
            return;
        }
        dev.initGraph();
        lastGraphResult = dev.graphResult();
        if (lastGraphResult != graphics::GR_OK) {
            errorCode = kErrGraphics;
            return;
        }
        // The size is read only after a good result and kept for the handlers, which stretch
        // figures to maxX and maxY. A maxX of 639 gives centreX 319, since the division drops the
        // half.
        maxX = static_cast<int16_t>(dev.fb().maxX());
        maxY = static_cast<int16_t>(dev.fb().maxY());
        centreX = static_cast<int16_t>(maxX / 2);
        centreY = static_cast<int16_t>(maxY / 2);
        if (!dev.interactive()) {
            // The notice starts on a fresh line, but no blank line is added when the cursor is
            // already in column 1.
            if (scr.whereX() != 1) scr.write("\r\n");
            scr.write(graphics::GraphicsDevice::noticeText());
            scr.write("\r\n");
        }
    }
    graphicsOn = true;
}

graphics::GraphicsDevice* Interpreter::drawingGoal(Activation& act, Node* (&a)[7]) {
    if (!graphicsOn) {
        successFlag = false;
        raiseWithChain(kErrGraphicsModeOff);
        return nullptr;
    }
    graphics::GraphicsDevice& dev = graphicsScreen();
    // Drawing goes on past the tracer's pauses: the picture is shown again, unless the next
    // pause is a step away.
    if (!tracing) dev.showPicture();
    // The arguments from the third on; a goal built at run time may lack some.
    a[0] = nullptr;
    a[1] = goalArg1;
    a[2] = goalArg2;
    int arity = builtinTable[static_cast<size_t>(act.G->code)].arity;
    if (arity > 0 && !act.G->args) return argError(*this), nullptr;
    for (int i = 3; i <= arity; ++i) {
        a[i] = nthArg(act.G, i);
        if (!a[i]) return argError(*this), nullptr;
    }
    if (arity >= 2 && !act.G->args->link) return argError(*this), nullptr;
    return &dev;
}

void Interpreter::biCloseGraph(Activation& act) {
    Node* a[7] = {};
    graphics::GraphicsDevice* dev = drawingGoal(act, a);
    if (!dev) return;
    graphics::Framebuffer& fb = dev->fb();
    const int my = maxY;
    dev->showPicture();  // the picture is what the key ends, traced or not
    const std::string prompt = cp("Для возврата в текстовый режим нажмите любую клавишу");
    // A display that shows it as text beside the picture keeps it readable there.
    if (!dev->caption(prompt)) fb.outTextXY(kPromptX, my - kPromptRise, prompt);
    dev->presentNow();
    scr.flushSink();
    kbd.readKeyCode();
    closeGraphics();
}

void Interpreter::biColor(Activation& act) { colourOrCentre(act, true); }

void Interpreter::biCoord(Activation& act) { colourOrCentre(act, false); }

// ЦВЕТ (F, B) and КООРД (X, Y): the colours or the centre for unbound arguments, colours set
// for bound ones.
void Interpreter::colourOrCentre(Activation& act, bool colour) {
    Node* a[7] = {};
    graphics::GraphicsDevice* dev = drawingGoal(act, a);
    if (!dev) return;
    graphics::Framebuffer& fb = dev->fb();
    for (int i = 1; i <= 2; ++i) {
        Node* arg = a[i];
        if (openArg(arg)) {
            int value = colour ? (i == 1 ? fb.getColor() : fb.getBkColor())
                               : (i == 1 ? centreX : centreY);
            successFlag = deliverInt(arg, value);
            if (!successFlag || hasError()) return;
        } else if (integer(arg) && arg->ival >= 0 && arg->ival <= graphics::kMaxColour) {
            if (i == 1) fb.setColor(arg->ival);
            else fb.setBkColor(arg->ival);
        } else {
            return argError(*this);
        }
    }
    dev->tick();
}

// ТОЧКА (X, Y, C)
void Interpreter::biPixel(Activation& act) {
    Node* a[7] = {};
    graphics::GraphicsDevice* dev = drawingGoal(act, a);
    if (!dev) return;
    graphics::Framebuffer& fb = dev->fb();
    const int mx = maxX, my = maxY;
    for (int i = 1; i <= 3; ++i)
        if (!openArg(a[i]) && !integer(a[i])) return argError(*this);
    int set = (openArg(a[1]) ? 1 : 0) | (openArg(a[2]) ? 2 : 0) | (openArg(a[3]) ? 4 : 0);
    int x = (set & 1) ? 0 : a[1]->ival, y = (set & 2) ? 0 : a[2]->ival;
    int c = (set & 4) ? 0 : a[3]->ival;
    switch (set) {
    case 0: fb.putPixel(x, y, c); break;
    case 1: fb.setColor(c); fb.line(0, y, mx, y); break;
    case 2: fb.setColor(c); fb.line(x, 0, x, my); break;
    case 3: fillScreen(fb, c, mx, my); break;
    case 4: successFlag = deliverInt(a[3], fb.getPixel(x, y)); return;
    default: return argError(*this);
    }
    dev->tick();
}

// ЛИНИЯ (X1, Y1, X2, Y2, C)
void Interpreter::biLine(Activation& act) {
    Node* a[7] = {};
    graphics::GraphicsDevice* dev = drawingGoal(act, a);
    if (!dev) return;
    graphics::Framebuffer& fb = dev->fb();
    const int mx = maxX, my = maxY;
    if (!integer(a[5])) return argError(*this);
    int sum = 0;
    for (int i = 1; i <= 4; ++i) {
        if (openArg(a[i])) sum |= 1 << (i - 1);
        else if (!integer(a[i])) return argError(*this);
    }
    auto v = [&](int i) { return sum & (1 << (i - 1)) ? 0 : int(a[i]->ival); };
    const int x1 = v(1), y1 = v(2), x2 = v(3), y2 = v(4), c = a[5]->ival;
    fb.setColor(c);
    auto path = [&](std::initializer_list<std::pair<int, int>> points) {
        const std::pair<int, int>* prev = nullptr;
        for (const auto& p : points) {
            if (prev) fb.line(prev->first, prev->second, p.first, p.second);
            prev = &p;
        }
    };
    bool seeded = false;
    int sx = 0, sy = 0;
    auto seed = [&](bool given, int x, int y) {
        seeded = given;
        sx = wrap(x);
        sy = wrap(y);
    };
    switch (sum) {
    case 0:
        fb.line(x1, y1, x2, y2);
        break;
    case 1:
        path({{0, y1}, {mx, y1}, {x2, y2}, {0, y1}});
        seed(y1 != y2, x2, y1 < y2 ? y2 - 1 : y2 + 1);
        break;
    case 2:
        path({{x1, 0}, {x1, my}, {x2, y2}, {x1, 0}});
        seed(x1 != x2, x1 < x2 ? x2 - 1 : x2 + 1, y2);
        break;
    case 4:
        path({{x1, y1}, {0, y2}, {mx, y2}, {x1, y1}});
        seed(y1 != y2, x1, y2 < y1 ? y1 - 1 : y1 + 1);
        break;
    case 8:
        path({{x1, y1}, {x2, 0}, {x2, my}, {x1, y1}});
        seed(x1 != x2, x2 < x1 ? x1 - 1 : x1 + 1, y1);
        break;
    case 5:
        fb.rectangle(0, y1, mx, y2);
        seed(y1 != y2, mx / 2, half(y1 + y2));
        break;
    case 10:
        fb.rectangle(x1, 0, x2, my);
        seed(x1 != x2, half(x1 + x2), my / 2);
        break;
    case 6:
        path({{0, y2}, {x1, 0}, {mx, y2}, {x1, my}, {0, y2}});
        seed(true, x1, y2);
        break;
    case 9:
        path({{0, y1}, {x2, 0}, {mx, y1}, {x2, my}, {0, y1}});
        seed(true, x2, y1);
        break;
    default:  // 3, 7, 11 to 15
        fillScreen(fb, c, mx, my);
        break;
    }
    if (seeded) {
        fb.setFillStyle(graphics::FS_SOLID, c);
        fb.floodFill(sx, sy, c);
    }
    dev->tick();
}

// ПРЯМОУГ (X1, Y1, X2, Y2, C, F)
void Interpreter::biRectangle(Activation& act) {
    Node* a[7] = {};
    graphics::GraphicsDevice* dev = drawingGoal(act, a);
    if (!dev) return;
    graphics::Framebuffer& fb = dev->fb();
    for (int i = 1; i <= 6; ++i)
        if (!integer(a[i])) return argError(*this);
    int c = a[5]->ival;
    // A nonzero F paints a solid bar with the fill style; zero draws the outline with the drawing
    // colour. Unbound arguments have been refused above.
    if (a[6]->ival != 0) {
        fb.setFillStyle(graphics::FS_SOLID, c);
        fb.bar(a[1]->ival, a[2]->ival, a[3]->ival, a[4]->ival);
    } else {
        fb.setColor(c);
        fb.rectangle(a[1]->ival, a[2]->ival, a[3]->ival, a[4]->ival);
    }
    dev->tick();
}

// ОКРУЖ (X, Y, R, C)
void Interpreter::biCircle(Activation& act) {
    Node* a[7] = {};
    graphics::GraphicsDevice* dev = drawingGoal(act, a);
    if (!dev) return;
    graphics::Framebuffer& fb = dev->fb();
    const int mx = maxX, my = maxY;
    if (!integer(a[4])) return argError(*this);
    int set = 0;
    for (int i = 1; i <= 3; ++i) {
        if (openArg(a[i])) set |= 1 << (i - 1);
        else if (!integer(a[i])) return argError(*this);
    }
    int c = a[4]->ival;
    auto v = [&](int i) { return set & (1 << (i - 1)) ? 0 : int(a[i]->ival); };
    int x = v(1), y = v(2), r = v(3);
    if (set == 0) {
        fb.setColor(c);
        fb.circle(x, y, r);
    } else if (set == 1) {
        fb.setFillStyle(graphics::FS_SOLID, c);
        fb.bar(0, wrap(y - r), mx, wrap(y + r));
    } else if (set == 2) {
        fb.setFillStyle(graphics::FS_SOLID, c);
        fb.bar(wrap(x - r), 0, wrap(x + r), my);
    } else {
        fillScreen(fb, c, mx, my);
    }
    dev->tick();
}

// ЗАКРАСКА (X, Y, C, B)
void Interpreter::biFloodFill(Activation& act) {
    Node* a[7] = {};
    graphics::GraphicsDevice* dev = drawingGoal(act, a);
    if (!dev) return;
    graphics::Framebuffer& fb = dev->fb();
    for (int i = 1; i <= 4; ++i)
        if (!integer(a[i])) return argError(*this);
    // The third argument is the paint, the fourth the border colour at which the fill stops.
    fb.setFillStyle(graphics::FS_SOLID, a[3]->ival);
    fb.floodFill(a[1]->ival, a[2]->ival, a[4]->ival);
    dev->tick();
}

}  // namespace korventa

namespace korventa {

void Interpreter::presentGraphicsNow() {
    // The device's tick is reached on one call in 4096, when the low twelve bits of the counter
    // are zero. The counter runs on even without a device.
    if ((++graphicsPollCount & 0xFFF) == 0 && graphicsDevice) graphicsDevice->tick();
}

}  // namespace korventa
