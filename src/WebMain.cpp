// The program's entry in the browser. The page starts it in a Web Worker with the folder's files
// already in place: without options it is the environment on the page's screen and keyboard;
// with --run FILE it runs the file as the command line's --run does, its output going to the
// page's log, for timing the interpreter in the page.
//
// Options, as the page passes them: [--banner=MS] [--kept-copy=COPY] [FILE] or --run FILE
// [--all] [--trace] [--graphics-png=FILE].
#include <emscripten.h>
#include <emscripten/stack.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "exercise/Report.h"
#include "graphics/GraphicsDevice.h"
#include "ide/App.h"
#include "ide/Editor.h"
#include "ide/EditorBuffer.h"
#include "ide/FileCommands.h"
#include "ide/Rescue.h"
#include "platform/Cp866.h"
#include "platform/FileNames.h"
#include "platform/Keyboard.h"
#include "platform/ProgramFile.h"
#include "platform/StdoutSink.h"
#include "platform/Text.h"
#include "platform/ThreadStack.h"
#include "platform/WebConsole.h"
#include "screen/Screen.h"
#include "screen/ScreenConsole.h"
#include "toplevel/Interpreter.h"
#include "toplevel/RunSettings.h"

namespace {

using namespace korventa;

// What the environment's own frames may take above a run's.
constexpr size_t kEnvironmentFrames = size_t(1) << 20;

size_t stackSize() { return emscripten_stack_get_base() - emscripten_stack_get_end(); }

// Tells the page where the input block is, in the memory it shares with the worker.
void announce(platform::WebConsole& console) {
    EM_ASM({
        korventaAnnounce($0);
        postMessage({t: 'ready', memory: wasmMemory.buffer, input: $0});
    }, &console.input());
}

// What the page needs to know of the environment: the file in the editor (the next visit
// starts on it, and an upload over it asks what to do with the editor's text), whether that
// text is changed and whether a run is going (closing the page asks first). Sent when it
// changes.
struct EditorState {
    std::string name;
    bool modified = false, running = false, sent = false;
    void report(const ide::Environment& env) {
        const std::string now = platform::cp866ToUtf8(env.editor.diskName);
        const bool isModified = env.editor.modified, isRunning = env.editorScreen != nullptr;
        if (sent && now == name && isModified == modified && isRunning == running) return;
        name = now;
        modified = isModified;
        running = isRunning;
        sent = true;
        EM_ASM(postMessage({t: 'state', name: UTF8ToString($0), modified: !!$1, running: !!$2}),
               name.c_str(), modified, running);
    }
};

bool sameFile(const std::string& a, const std::string& b) {
    return platform::resolveFileName(a).path == platform::resolveFileName(b).path;
}

// The rescue copy the page keeps for a reload: written while the text is changed and not yet
// saved, removed again once it is saved, so that only a copy a closed page lost is offered.
struct KeptCopy {
    const ide::Editor* editor = nullptr;
    std::string path;  // the copy this session wrote, if any
    void update() {
        if (!editor) return;
        if (editor->modified) {
            std::string written;
            if (!ide::rescue::saveIfModified(written)) return;
            // A text saved under a new name leaves no copy under the old one.
            if (!path.empty() && path != written) ::unlink(path.c_str());
            path = written;
        } else if (!path.empty()) {
            ::unlink(path.c_str());
            path.clear();
        }
    }
};

void takeMail(ide::Environment& env, KeptCopy& kept, platform::WebMail kind, const std::string& name,
              const std::string& data) {
    switch (kind) {
    case platform::WebMail::PutFile:
    case platform::WebMail::PutAndLoad: {
        if (name.empty() || name.find('/') != std::string::npos) return;
        const std::string file = platform::utf8ToCp866(name);
        // The page asked the user already: the upload replaces the file without a question.
        EM_ASM(korventaForced(true));
        const platform::WriteStatus status = platform::saveFile(file, data);
        EM_ASM(korventaForced(false));
        if (status != platform::WriteStatus::Ok || !sameFile(file, env.editor.diskName)) break;
        if (kind == platform::WebMail::PutAndLoad && env.editorScreen == nullptr)
            ide::fileCommand(env.editor, ide::FC_LOAD_CURRENT);
        else
            env.editor.modified = true;  // the text kept is no longer what the file holds
        break;
    }
    case platform::WebMail::Changed:
        EM_ASM(korventaFolderChanged(UTF8ToString($0), new Uint8Array(wasmMemory.buffer, $1, $2).slice()),
               name.c_str(), data.data(), data.size());
        break;
    case platform::WebMail::Removed:
        EM_ASM(korventaFolderChanged(UTF8ToString($0), null), name.c_str());
        break;
    case platform::WebMail::Download: {
        const ide::Editor& ed = env.editor;
        const std::string bytes = platform::encodeProgramFile(ed.programText(), ed.fileForm).bytes;
        EM_ASM({
            postMessage({t: 'download', name: UTF8ToString($0),
                         bytes: new Uint8Array(wasmMemory.buffer, $1, $2).slice()});
        }, platform::cp866ToUtf8(ed.diskName).c_str(), bytes.data(), bytes.size());
        break;
    }
    case platform::WebMail::Keep:
        kept.update();
        break;
    }
}

// Each check of an exercise's program: the page keeps the last report's summary beside the
// exercise in its list. The exercise is named by its file's name in the folder.
void reportCheck(const exercise::Exercise& ex, const exercise::CheckReport& r) {
    const std::string name = ex.path.substr(ex.path.rfind('/') + 1);
    const std::string summary = exercise::summaryLine(r);
    EM_ASM(postMessage({t: 'checked', exercise: UTF8ToString($0), summary: UTF8ToString($1), passed: $2,
                        run: $3, solved: !!$4}),
           name.c_str(), summary.c_str(), r.passed(), r.run(), r.allPassed());
}

int runEnvironment(const std::string& file, const std::string& keptCopy, unsigned bannerMs) {
    platform::WebConsole console;
    screen::Screen scr;
    platform::Keyboard kbd;
    console.setFrameSource(&scr);
    scr.setSink(&console);
    scr.setSoundDevice(&console);
    graphics::GraphicsOptions graphicsOptions;
    graphics::GraphicsDevice graphics(std::move(graphicsOptions));
    graphics::GraphicsKeySource graphicsKeys(console, graphics);
    kbd.setSource(&graphicsKeys);

    auto env = std::make_unique<ide::Environment>(scr, kbd, stackSize() - kEnvironmentFrames);
    env->graphics = &graphics;
    env->stackBottom = platform::threadStackBottom();
    env->bannerDelayMs = bannerMs;
    KeptCopy kept;
    kept.editor = &env->editor;
    EditorState state;
    env->exercises.checked = reportCheck;
    console.onIdle = [&] { kept.update(); };
    console.onPoll = [&] { state.report(*env); };
    console.onMail = [&](platform::WebMail kind, const std::string& name, const std::string& data) {
        takeMail(*env, kept, kind, name, data);
    };
    announce(console);
    // The copy a closed page kept, when the user chose to open it: the editor reads it in place
    // of its file, as a changed text of that file, and the first save of it removes the copy.
    if (!keptCopy.empty()) env->editor.keptCopy = platform::resolveFileName(keptCopy).path;
    // The editor opens NONAME.PRO as a new text, the other names from their files. The page
    // starts on the file edited last, which may be that one, or on a copy kept of it: its text
    // is put in beforehand, as a text loaded from that file.
    if (platform::upperCase(file) == "NONAME.PRO") {
        ide::Editor& ed = env->editor;
        const platform::ResolvedName start = platform::resolveFileName(file);
        const bool fromCopy = !ed.keptCopy.empty();
        // Taken before the reading: a change made meanwhile is a change since the load.
        const platform::FileStamp stamp = platform::stampOf(start.path);
        platform::FileText read;
        if ((fromCopy || start.exists) &&
            platform::readProgramFile(fromCopy ? ed.keptCopy : start.path, read,
                                      platform::textRoom(env->buffer.maxLines)) == platform::LoadStatus::Ok) {
            ed.setFileName(file);
            ed.setText(std::move(read.text), read.form);
            ed.diskStamp = stamp;
            ed.modified = fromCopy;  // the file does not hold the copy's text yet
        }
        if (!ed.modified) ed.keptCopy.clear();  // the copy could not be read: a new text
    }
    const int code = env->run(file);
    // Ctrl-C in a run ends the program without the save question: a changed text is kept.
    if (env->ended == ide::EndReason::CtrlC) kept.update();
    else if (!kept.path.empty()) ::unlink(kept.path.c_str());
    ide::rescue::watch(nullptr);
    console.present();
    return code;
}

// The run mode's keyboard: a page's run has no input, as a command-line run on a stream that
// has ended, where every key read is F10 and no key waits for the polls.
class NoInput final : public platform::KeySource {
public:
    platform::KeyCode waitKey() override { return platform::keyExtended(0x44); }
    bool keyWaiting() override { return true; }
    const std::atomic<uint32_t>& asyncKeys() const override { return none_; }

private:
    std::atomic<uint32_t> none_{0};
};

int runFile(const std::string& file, RunMode mode, const std::string& png) {
    ide::EditorBuffer buffer;
    if (!platform::readRunProgram(file, platform::textRoom(buffer.maxLines), buffer.lines)) {
        std::fprintf(stderr, "korventa: cannot read %s\n", file.c_str());
        return 2;
    }
    platform::StdoutSink sink(stdout);
    screen::Screen scr;
    scr.setSink(&sink);
    NoInput keys;
    graphics::GraphicsOptions graphicsOptions;
    graphicsOptions.display = platform::DisplayChoice::None;
    graphicsOptions.pngPattern = png;
    graphics::GraphicsDevice graphics(std::move(graphicsOptions));
    graphics::GraphicsKeySource graphicsKeys(keys, graphics);
    platform::Keyboard kbd(&graphicsKeys);
    screen::ScreenConsole console(scr);
    auto interp = std::make_unique<Interpreter>(console, kbd);
    RunSettings settings;
    settings.text = &buffer;
    settings.graphics = &graphics;
    settings.stackBottom = platform::threadStackBottom();
    configureRun(*interp, settings);
    const double start = emscripten_get_now();
    interp->runTopLevel(mode);
    sink.flush();
    std::fflush(stdout);
    if (!graphics.pngError().empty()) std::fprintf(stderr, "korventa: %s\n", graphics.pngError().c_str());
    EM_ASM(postMessage({t: 'ran', ms: $0}), emscripten_get_now() - start);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file, keptCopy, run, png;
    unsigned bannerMs = 4000;
    RunMode mode;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--banner=", 0) == 0) bannerMs = static_cast<unsigned>(std::strtoul(a.c_str() + 9, nullptr, 10));
        else if (a.rfind("--kept-copy=", 0) == 0) keptCopy = platform::utf8ToCp866(a.substr(12));
        else if (a == "--run" && i + 1 < argc) run = argv[++i];
        else if (a == "--all") mode.allSolutions = true;
        else if (a == "--trace") mode.trace = true;
        else if (a.rfind("--graphics-png=", 0) == 0 && a.size() > 15) png = a.substr(15);
        else file = platform::utf8ToCp866(a);
    }
    if (!run.empty()) return runFile(run, mode, png);
    return runEnvironment(file, keptCopy, bannerMs);
}
