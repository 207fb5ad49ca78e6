// The built-in predicates: their name table (builtins/BuiltinTable.cpp), their dispatch
// (builtins/Dispatch.cpp) and their families (Control, Arith, Database, Text, System, Files,
// Graphics). This header holds what the module exports and its parts of the run's state; the
// numbers of the built-ins are in builtins/BuiltinCodes.h.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "term/Atoms.h"
#include "term/Node.h"

namespace korventa::graphics {
class GraphicsDevice;
}

namespace korventa::builtins {

constexpr int kBuiltinSlots = 168;  // built-in name table

struct BuiltinSlot {
    uint8_t arity = 0;               // the built-in's arity
    term::Atom* nameAtom = nullptr;  // its name as the tracer and listing write it
};

// The built-ins' part of the run's state, apart from graphics.
struct BuiltinState {
    void startRun();  // its share of a fresh run: the random numbers seeded afresh

    BuiltinSlot builtins[kBuiltinSlots + 1];  // the name table, by built-in number
    term::Node* goalArg1 = nullptr;  // the goal's first argument, dereferenced, for its handler
    term::Node* goalArg2 = nullptr;  // its second; nil when missing
    std::mt19937 random;             // the random built-in's generator
    int32_t timerStart = 0;          // the stopwatch, kept from one run to the next
    int32_t timerToMidnight = 0;     // hundredths from its start to midnight, for a day's turn
    std::FILE* inputFile = nullptr;  // the file `see` opened, nil for the keyboard
    // A test setting: programs may not open files (consult, see and tell find none), so that
    // a fuzzed program cannot touch the machine it runs on.
    bool fileAccess = true;
    // A check's setting: when not empty, the one folder (a path) whose files programs reach.
    // Names are looked for in it, a name with a directory part finds no file, and the printer
    // is refused, so that a program under check writes nowhere else.
    std::string fileFolder;
};

// The graphics screen's part of the run's state (builtins/Graphics.cpp).
struct GraphicsState {
    GraphicsState();
    ~GraphicsState();
    GraphicsState(const GraphicsState&) = delete;
    GraphicsState& operator=(const GraphicsState&) = delete;
    // The device that draws and shows the pictures: set by the interpreter's owner, else one of
    // the interpreter's own that shows nothing, made when graphics mode is first entered.
    graphics::GraphicsDevice* graphicsDevice = nullptr;
    std::unique_ptr<graphics::GraphicsDevice> ownGraphicsDevice;  // that device of its own
    // graphicsOn, the graphics screen shown: in the solver's `trap` (EngineState).
    int16_t maxX = 0, maxY = 0, centreX = 0, centreY = 0;  // recorded when graphics mode starts
    int lastGraphResult = 0;  // of the last start, for the report of error 151
    // A picture drawn before a long computation still reaches the display: the device
    // presents at its own pace, asked every few thousand unifications.
    uint32_t graphicsPollCount = 0;
};

}  // namespace korventa::builtins
