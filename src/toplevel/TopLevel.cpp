// One run of the interpreter over the editor's text: a fresh interpreter, the negation clauses,
// the program's clauses and embedded queries, then queries typed at the prompt until F10 or
// Ctrl-C. Everything a run makes is released when it returns.
#include <algorithm>
#include <cstring>
#include <new>

#include "toplevel/Interpreter.h"
#include "toplevel/ReadStoreSolve.h"
#include "toplevel/RunSettings.h"

#include "graphics/GraphicsDevice.h"
#include "platform/Cp866.h"

namespace korventa {

using namespace term;

std::string cp(std::string_view utf8) { return platform::utf8ToCp866(utf8); }

namespace {

const char* const kNegationClauses[4] = {
    "НЕ(_P):-ВЫП(_P),!,ЛОЖЬ.",
    "НЕ(_).",
    "not(_P):-call(_P),!,fail.",
    "not(_).",
};

// The place in the editor's text of the error at hand, for the editor to put its cursor on.
// `reading`: the reader stopped at the error, so its position in the line is the column too.
Interpreter::ErrorPlace placeOfError(const Interpreter& in, bool reading) {
    Interpreter::ErrorPlace place;
    if (!in.fromEditor || in.consultDepth != 0 || !in.editor || in.nextLineIndex <= 0) return place;
    place.line = std::min(in.nextLineIndex - 1, in.editor->lastLine());
    const std::string& line = in.editor->line(place.line);
    if (in.readPastEnd) {
        // The last clause lacks its dot: the place is where the dot should be.
        place.line = in.editor->lastLine();
        place.column = static_cast<int>(in.editor->line(in.editor->lastLine()).size());
    } else if (reading) {
        // The line read may be what followed an earlier clause's dot on the same editor line:
        // then it is the end of that line.
        const std::string& read = in.currentLineText;
        size_t offset = 0;
        if (read.size() < line.size() && line.compare(line.size() - read.size(), read.size(), read) == 0)
            offset = line.size() - read.size();
        place.column = static_cast<int>(std::min(offset + static_cast<size_t>(std::max(0, in.inputPos - 1)),
                                                 line.size()));
    }
    return place;
}

}  // namespace

Interpreter::Interpreter(output::Console& console, platform::Keyboard& keyboard)
    : EngineState(store), scr(console), kbd(keyboard) {
    store.limitToTrail(trail.entries());
    resetClauses();
}

Interpreter::~Interpreter() { closeOutput(); }

void Interpreter::setMemoryModel(term::MemoryModel model) {
    store.setModel(model);
    levelStack = smallLevels_;
    cutFloor = smallFloors_;
    maxSolveDepth = kMaxSolveDepth;
    levelLimit = kLevelLimit;
    largeLevels_.reset();
    largeFloors_.reset();
    if (model != term::MemoryModel::Large) return;
    // Left unset, the stacks take memory only as deep as a search reaches; where the address
    // space is limited, fewer entries are asked for.
    for (size_t entries = kLargeSolveDepth + 3; entries > kMaxSolveDepth + 3; entries /= 2) {
        largeLevels_.reset(new (std::nothrow) LevelEntry[entries]);
        largeFloors_.reset(new (std::nothrow) FloorEntry[entries]);
        if (largeLevels_ && largeFloors_) {
            largeLevels_[0] = largeFloors_[0] = 0;
            levelStack = largeLevels_.get();
            cutFloor = largeFloors_.get();
            maxSolveDepth = static_cast<int>(entries - 3);
            break;
        }
    }
    levelLimit = kLargeLevelLimit;
}

void configureRun(Interpreter& in, const RunSettings& settings) {
    in.editor = settings.text;
    in.graphicsDevice = settings.graphics;
    // A new model makes the registries and the level stacks anew: only when it changes.
    if (settings.model != in.store.model()) in.setMemoryModel(settings.model);
    if (settings.heapBytes) in.store.setHeapBudget(settings.heapBytes);
    if (settings.stackBottom) in.setStackBottom(settings.stackBottom);
    else if (settings.stackAvailable) in.setStackLimitHere(settings.stackAvailable);
    in.setStopAfter(settings.stopAfter);
    in.literalMode = settings.literal;
    in.suggestNames = settings.suggestNames;
    in.fileAccess = settings.fileAccess;
    in.fileFolder = settings.fileFolder;
    in.queryHistory = settings.queryHistory ? settings.queryHistory : &in.runHistory;
    in.keyBeginsNextQuery = settings.keyBeginsNextQuery;
    in.hintOnScreen = settings.hintOnScreen;
    in.tokenWatch = settings.tokenWatch;
}

void Interpreter::setStackLimitHere(size_t available) {
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    stackLimit = here - available + kStackMargin;
}

Node* Interpreter::consCell(Node* head, Node* tail) {
    if (tail && tail->kind != NK_VAR && tail->kind != NK_CVAR) {
        if (tail->kind != NK_STRUCT || tail->functor != dotAtom) {
            errorCode = kErrListBadTail;
            return nullptr;
        }
        if (!head) {
            errorCode = kErrListNoHead;
            return nullptr;
        }
    }
    if (head) head->link = tail;
    return newStruct(dotAtom, head);
}

Frame* Interpreter::frameInitAny(Frame* frame, const Frame* source) {
    frameFresh(frame);
    if (errorCode == kErrHeapSpent) return frame;
    if (source) {
        frame->parent = source->parent;
        frame->current = source->current;
        frame->level = source->level;
        // Only the slots of the source's clause (the frame made ready above holds as many as
        // the largest clause has variables).
        int n = source->used < frame->cap ? source->used : frame->cap;
        frame->used = static_cast<uint8_t>(n);
        if (n <= kFrameMinSlots) {
            // Every frame holds at least this many slots: a copy of fixed size starts far
            // faster than one of unknown length.
            std::memcpy(frame->slots, source->slots, sizeof(Node*) * kFrameMinSlots);
        } else {
            for (int i = 0; i < n; ++i) frame->slots[i] = source->slots[i];
        }
    } else {
        int n = maxVars;
        frame->used = static_cast<uint8_t>(n);
        for (int i = 0; i < n; ++i) frame->slots[i] = nullptr;
    }
    return frame;
}

void Interpreter::writeStatusLine() {
    constexpr uint8_t kKeyAttr = 0x34, kTextAttr = 0x3E;
    int col = 1;
    auto put = [&](const std::string& text, uint8_t attr) {
        scr.writeAt(text, 1, col, attr);
        col += static_cast<int>(text.size());
    };
    // The large memory model says so at the right; the keys' texts are shorter to leave it room.
    const bool large = store.model() == term::MemoryModel::Large;
    put(" ", kTextAttr);
    put(";", kKeyAttr);
    put(cp(large ? " - Другие решения" : " - Альтернативные решения"), kTextAttr);
    put(" ", kTextAttr);
    put("F10", kKeyAttr);
    put(cp(large ? " - Редактор" : " - Возврат в редактор"), kTextAttr);
    put(" ", kTextAttr);
    put("Ctrl-C", kKeyAttr);
    put(cp(large ? " - Выход" : " - Выход из системы"), kTextAttr);
    if (col <= output::kConsoleCols)
        scr.fillAt(output::kConsoleCols - col + 1, ' ', 1, col, kTextAttr);
    if (large) {
        const std::string model = cp("Большая память ");
        scr.writeAt(model, 1, output::kConsoleCols + 1 - static_cast<int>(model.size()), kKeyAttr);
    }
}

void Interpreter::resetRun(const RunMode& mode) {
    // Each part starts its own share of the run. The memory goes first, as every table is made
    // in it; the atoms are then made in a fixed order (the reader's first, the built-ins' names,
    // the operators', the atoms the engine and the reader test), the order the atom table
    // keeps them in; the files are closed before the parts whose state they leave are started.
    Memory::startRun();
    dotAtom = intern(".");
    barAtom = intern("! ");
    spaceAtom = intern(" ");
    fillBuiltinTable();
    resetOperators();
    cutAtom = intern("!");
    callAtom = intern("call");
    callRuAtom = intern(cp("ВЫП"));
    commaAtom = intern(", ");
    opAtom = intern("op");
    opRuAtom = intern(cp("ОПЕР"));
    emptyList = newStruct(dotAtom, nullptr);
    resetClauses();
    store.clearFreeLists();
    closeOutput();
    closeInput();
    EngineState::startRun(mode.trace, mode.allSolutions);
    BuiltinState::startRun();
    ReaderState::startRun(mode.markers);
    OutputState::startRun();
    carriedKey = 0;
}

bool Interpreter::runTopLevel(const RunMode& mode) {
    resetRun(mode);
    scr.setWindow(1, 1, output::kConsoleCols, output::kConsoleRows);
    scr.clearWindow();
    scr.keepStatusRow(true);
    writeStatusLine();
    scr.gotoXY(1, 2);
    bool result = true;
    try {
        result = lineLoop();
    } catch (const std::bad_alloc&) {
        // Memory refused outside a line (the run's own tables): the run ends in error 111.
        errorCode = kErrHeapSpent;
        reportError();
    }
    if (graphicsOn) closeGraphics();
    scr.keepStatusRow(false);
    scr.flushSink();
    closeOutput();
    closeInput();
    retiredClauses.clear();
    store.setPermanent(true);
    store.resetAll();
    return result;
}

LineTake ProgramTextLines::next(Interpreter& in, std::string& line) {
    if (negationRead < 4) {
        line = cp(kNegationClauses[negationRead++]);
        return LineTake::Clause;
    }
    if (!in.fromEditor) return LineTake::End;
    if (in.pendingTextStart > 0) {
        line = in.pendingText;
        in.pendingText.clear();
        in.pendingTextStart = 0;
        return LineTake::Clause;
    }
    line = in.editor->line(in.nextLineIndex);
    ++in.nextLineIndex;
    if (in.nextLineIndex > in.editor->lastLine()) {
        in.endOfText = true;
        in.isQuery = false;
    }
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    if (blank || in.commentSet[static_cast<uint8_t>(line[0])]) {
        in.currentLineText.clear();
        return LineTake::Skip;
    }
    if (line[0] == '&' || line[0] == '@' || line[0] == '$') line[0] = ' ';
    // Blanks and a comment hold no clause: after the last clause such a line must not leave the
    // reader looking for one past the end of the text.
    if (onlyComment(line)) {
        in.currentLineText.clear();
        return LineTake::Skip;
    }
    return LineTake::Clause;
}

// The top level's clauses: the negation clauses, the editor's text, then the lines typed at the
// prompt until F10 or Ctrl-C. An error in the text ends the run, back in the editor at its place.
class TopLevelSource final : public ClauseSource {
public:
    explicit TopLevelSource(Interpreter& in) : in(in) {
        freshLines = true;
        recyclesRetired = true;
        catchesRefusal = true;
    }

    bool toEditor = true;  // what the run returns: false when Ctrl-C leaves the system

    bool more() override { return true; }

    LineTake firstLine() override {
        std::string line;
        if (const LineTake t = text.next(in, line); t == LineTake::Skip) {
            return t;
        } else if (t == LineTake::End) {
            in.writeStatusLine();
            in.scr.write("?-");
            in.remindDot = false;
            std::string typed = in.readKeyboardLine();
            in.remindDot = true;
            if (in.lineInputResult != LineInputEnd::Enter) {  // F10 back to the editor, Ctrl-C out of the system
                toEditor = in.lineInputResult == LineInputEnd::F10;
                return LineTake::End;
            }
            line = "?-" + typed;
            if (static_cast<int>(line.size()) > kMaxLine) line.resize(kMaxLine);
            in.endOfText = true;
            // A line typed at the prompt is a query, also when it only continues an empty one.
            in.keyboardQuery = true;
        }
        in.clauseFirstLine = line;
        in.firstLineTaken = false;
        return LineTake::Clause;
    }

    LoopStep afterRead() override {
        if (in.lineInputResult == LineInputEnd::F10 || in.errorCode == kStopF10) return end(true);
        if (in.lineInputResult == LineInputEnd::CtrlC || in.errorCode == kStopCtrlC) return end(false);
        if (!in.hasError()) return LoopStep::Go;
        const Interpreter::ErrorPlace place = placeOfError(in, true);
        in.reportError();
        if (in.fromEditor) {
            in.errorPlace = place;
            return end(true);
        }
        return LoopStep::Retry;  // a line typed in error is typed again
    }

    void clauseRefused() override { in.reportError(); }

    // The store is full: the report is made once, and the editor shows the line where the room
    // ran out.
    LoopStep afterRefusal() override {
        if (!in.fromEditor) return LoopStep::Go;
        in.errorPlace = placeOfError(in, false);
        return end(true);
    }

    bool queryFailed() override {
        const Interpreter::ErrorPlace place = placeOfError(in, false);
        if (!in.errorShown) in.reportError();
        if (!in.fromEditor) return false;
        in.errorPlace = place;
        return true;
    }

    LoopStep queryDone(bool failed) override {
        if (failed || in.errorCode == kStopF10) return end(true);
        if (in.errorCode == kStopCtrlC) return end(false);
        return LoopStep::Go;
    }

    LoopStep memoryRefused() override { return in.fromEditor ? end(true) : LoopStep::Go; }

    void lineDone() override {
        // The last editor line may hold more than one clause: the keyboard takes over only
        // when nothing of it is left.
        if (in.endOfText && in.pendingTextStart == 0) {
            in.endOfText = false;
            in.fromEditor = false;
        }
    }

private:
    LoopStep end(bool backToEditor) {
        toEditor = backToEditor;
        return LoopStep::End;
    }

    Interpreter& in;        // the run
    ProgramTextLines text;  // the negation clauses and the editor's lines, then the keyboard's
};

bool Interpreter::lineLoop() {
    TopLevelSource source(*this);
    readStoreSolve(source);
    return source.toEditor;
}

}  // namespace korventa
