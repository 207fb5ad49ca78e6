// The program's entry: the command line, and the interpreter run on a thread of its own with a
// large fixed stack, so that deep terms end in the system's own error, whatever the limit of
// the shell that started it.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "exercise/CheckCommand.h"
#include "graphics/GraphicsDevice.h"
#include "ide/App.h"
#include "ide/EditorBuffer.h"
#include "platform/Cp866.h"
#include "platform/Keyboard.h"
#include "platform/ProgramFile.h"
#include "platform/StdoutSink.h"
#include "platform/StreamKeys.h"
#include "platform/ThreadStack.h"
#include "screen/KeyTest.h"
#include "screen/Screen.h"
#include "screen/ScreenConsole.h"
#include "toplevel/Interpreter.h"
#include "toplevel/RunSettings.h"
#include "toplevel/Warnings.h"

namespace {

using namespace korventa;

// The interpreter thread's stack: the same on every machine.
constexpr size_t kInterpreterStack = size_t(256) << 20;

struct RunOptions {
    std::string file;
    RunMode mode;              // --trace, --all, --markers=D
    size_t heapMegabytes = 0;  // 0: the default budget
    uint64_t stopAfter = 0;    // test setting: F10 after this many unifications
    bool literal = false;      // checking aid: no short cuts, every goal and head copied
    std::string graphics;      // --graphics=KIND
    std::string graphicsPng;   // --graphics-png=FILE
    term::MemoryModel memoryModel = term::MemoryModel::Small;  // --memory-model=MODEL
    bool warnings = false;     // --warnings: the program check on standard error first
    bool tree = false;         // --tree: each query's search tree after its output
    std::string treeFile;      // --tree=FILE: the trees into FILE, the output as without them
};

// The largest budget --memory takes: each arena's reserve of address space.
constexpr size_t kMaxMemoryMegabytes = size_t(1) << 10;

template <typename T>
bool wholeNumber(const std::string& text, T& out) {
    if (text.empty() || text.size() > 18) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    out = static_cast<T>(v);
    return v > 0;
}

const char kUsage[] =
    "usage: korventa [FILE]\n"
    "       korventa --run FILE [--all] [--trace] [--markers=D] [--memory=MB]\n"
    "                     [--memory-model=MODEL] [--stop-after=N] [--literal]\n"
    "                     [--graphics=KIND] [--graphics-png=FILE] [--warnings]\n"
    "                     [--tree | --tree=FILE]\n"
    "       korventa --check EXERCISE [PROGRAM | FOLDER ...] [--grade]\n"
    "                     [--csv=FILE] [--format=text|json|junit]\n"
    "       korventa --keytest | --help | --version\n"
    "  KIND: auto, window, terminal, kitty, sixel, symbols, none\n"
    "  MB: 1 to 1024 (the default 256)\n"
    "  MODEL: small (the default), large\n";

void usage() { std::fputs(kUsage, stderr); }

void extraFileName(const std::string& name) {
    std::fprintf(stderr,
                 "korventa: extra file name %s: one program file at a time (see korventa --help)\n",
                 name.c_str());
}

struct ThreadJob {
    RunOptions* options;
    ide::EditorBuffer* buffer;
    screen::Screen* screen;
    platform::Keyboard* keyboard;
    graphics::GraphicsDevice* graphics;
    std::FILE* treeFile = nullptr;  // --tree=FILE, opened
    bool failed = false;  // the interpreter could not be made
};

void runInterpreter(ThreadJob* job) {
    screen::ScreenConsole console(*job->screen);
    auto interp = std::make_unique<Interpreter>(console, *job->keyboard);
    RunSettings settings;
    settings.text = job->buffer;
    settings.graphics = job->graphics;
    // The low-water mark comes from the thread's real bounds, whatever the shell's limit.
    settings.stackBottom = platform::threadStackBottom();
    settings.stackAvailable = kInterpreterStack - (size_t(64) << 10);
    settings.model = job->options->memoryModel;
    settings.heapBytes = job->options->heapMegabytes << 20;
    settings.stopAfter = job->options->stopAfter;
    settings.literal = job->options->literal;
    settings.suggestNames = job->options->warnings;
    configureRun(*interp, settings);
    // The search tree of each query, for a handout: after the query's output on standard
    // output, or into its own file.
    output::SearchTree tree;
    std::FILE* treeOut = nullptr;
    if (job->options->tree) {
        treeOut = job->treeFile ? job->treeFile : stdout;
        interp->searchTree = &tree;
        interp->treeDone = [&](const output::SearchTree& t) {
            if (treeOut == stdout) {
                interp->scr.flushSink();
                std::fputs("\nДерево поиска:\n", stdout);
            }
            for (const std::string& line : t.lines()) {
                std::fputs(platform::cp866ToUtf8(line).c_str(), treeOut);
                std::fputc('\n', treeOut);
            }
            std::fputc('\n', treeOut);
            std::fflush(treeOut);
        };
    }
    interp->runTopLevel(job->options->mode);
}

void* interpreterThread(void* arg) {
    auto* job = static_cast<ThreadJob*>(arg);
    try {
        runInterpreter(job);
    } catch (const std::bad_alloc&) {
        // Not even the interpreter's own tables fit the address space the machine allows (a
        // run itself ends such a refusal in error 111).
        std::fprintf(stderr, "korventa: not enough memory to start the interpreter\n");
        job->failed = true;
    }
    return nullptr;
}

// The program check's list, one warning a line, as compilers write theirs: FILE:LINE:COLUMN,
// counted from 1.
void warnAbout(const RunOptions& options, const ide::EditorBuffer& buffer) {
    CheckSettings settings;
    settings.markers = static_cast<char>('0' + options.mode.markers);
    settings.firstLineNumber = 1;
    settings.model = options.memoryModel;
    for (const ProgramWarning& w : checkProgram(buffer, settings))
        std::fprintf(stderr, "%s:%d:%d: предупреждение: %s\n", options.file.c_str(), w.line + 1,
                     w.column + 1, platform::cp866ToUtf8(w.text).c_str());
}

int runFile(RunOptions& options) {
    ide::EditorBuffer buffer;
    if (options.memoryModel == term::MemoryModel::Large) {
        buffer.maxLines = largeModelTextLines(options.heapMegabytes ? options.heapMegabytes << 20
                                                                    : term::kDefaultHeapBudget);
    }
    if (!platform::readRunProgram(options.file, platform::textRoom(buffer.maxLines), buffer.lines)) {
        std::fprintf(stderr, "korventa: cannot read %s: %s\n", options.file.c_str(),
                     std::strerror(errno));
        return 2;
    }

    if (options.warnings) warnAbout(options, buffer);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> treeFile(nullptr, &std::fclose);
    if (!options.treeFile.empty()) {
        treeFile.reset(std::fopen(options.treeFile.c_str(), "w"));
        if (!treeFile) {
            std::fprintf(stderr, "korventa: cannot write %s: %s\n", options.treeFile.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }

    // On a terminal, control characters show as the environment shows them, so that a
    // program's text cannot send the terminal commands; a file or a pipe gets the bytes.
    platform::StdoutSink sink(stdout, isatty(STDOUT_FILENO) != 0);
    screen::Screen screen;
    screen.setSink(&sink);
    std::unique_ptr<platform::KeySource> keys;
    if (isatty(STDIN_FILENO)) {
        auto raw = std::make_unique<platform::RawTerminalKeySource>();
        if (raw->ok()) keys = std::move(raw);
    }
    if (!keys) keys = std::make_unique<platform::StreamKeySource>(stdin);

    // Pictures are shown where the user is: without a terminal on standard output, nowhere,
    // unless a display was asked for by name.
    std::string bad;
    graphics::GraphicsOptions graphicsOptions;
    graphicsOptions.display = platform::resolveDisplayChoice(options.graphics, &bad);
    if (!bad.empty()) std::fprintf(stderr, "korventa: unknown graphics display %s\n", bad.c_str());
    if (graphicsOptions.display == platform::DisplayChoice::Auto && !isatty(STDOUT_FILENO))
        graphicsOptions.display = platform::DisplayChoice::None;
    graphicsOptions.pngPattern = options.graphicsPng;
    graphicsOptions.terminalFd = STDOUT_FILENO;
    graphics::GraphicsDevice graphics(std::move(graphicsOptions));
    graphics::GraphicsKeySource graphicsKeys(*keys, graphics);
    platform::Keyboard keyboard(&graphicsKeys);

    ThreadJob job{&options, &buffer, &screen, &keyboard, &graphics, treeFile.get()};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kInterpreterStack);
    pthread_t thread;
    if (pthread_create(&thread, &attr, interpreterThread, &job) != 0) {
        std::fprintf(stderr, "korventa: cannot start the interpreter\n");
        return 2;
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    sink.flush();
    if (job.failed) return 2;
    if (!graphics.pngError().empty())
        std::fprintf(stderr, "korventa: %s\n", graphics.pngError().c_str());
    return 0;
}

// Standard input, output and error that the program was started without are opened on
// /dev/null before anything else opens a file: a closed input reads as an ended one, and no
// file of the program's own (the key reader's wake-up pipe, a file told to) is ever taken for
// one of them.
void fillStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int none = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (none >= 0 && none != fd) {
            ::dup2(none, fd);
            ::close(none);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    fillStandardDescriptors();
    // A file that would grow past the size limit (ulimit -f) is a failed write, reported as
    // any other, not the end of the program with the text or the output lost.
    ::signal(SIGXFSZ, SIG_IGN);
    // No option: the environment, on FILE or on a new text. A word that begins with "-" is a
    // mistyped option (-h), not the name of a new program file.
    if (argc == 1 || (argc == 2 && argv[1][0] != '-'))
        return ide::runEnvironment(argc, argv);
    // A check of programs against an exercise: options of its own.
    if (std::strcmp(argv[1], "--check") == 0) return exercise::runCheckCommand(argc - 2, argv + 2);
    RunOptions options;
    // The model of KORVENTA_MEMORY_MODEL, unless the command line names one.
    if (const char* env = std::getenv("KORVENTA_MEMORY_MODEL"); env && *env &&
        !term::parseMemoryModel(env, options.memoryModel))
        std::fprintf(stderr, "korventa: unknown memory model %s\n", env);
    bool run = false;
    std::string fileName;  // a name that is not the value of --run
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" && argc == 2) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version" && argc == 2) {
            std::printf("korventa %s\n", KORVENTA_VERSION);
            return 0;
        } else if (a == "--keytest" && argc == 2) {
            return screen::runKeyTest();
        } else if (a == "--run" && i + 1 < argc) {
            run = true;
            options.file = argv[++i];
        } else if (a == "--all") {
            options.mode.allSolutions = true;
        } else if (a == "--trace") {
            options.mode.trace = true;
        } else if (a == "--literal") {
            options.literal = true;
        } else if (a == "--warnings") {
            options.warnings = true;
        } else if (a == "--tree") {
            options.tree = true;
        } else if (a.rfind("--tree=", 0) == 0 && a.size() > 7) {
            options.tree = true;
            options.treeFile = a.substr(7);
        } else if (a.rfind("--graphics=", 0) == 0) {
            options.graphics = a.substr(11);
            platform::DisplayChoice choice;
            if (!platform::parseDisplayChoice(options.graphics, choice)) {
                std::fprintf(stderr, "korventa: unknown graphics display %s\n", options.graphics.c_str());
                usage();
                return 2;
            }
        } else if (a.rfind("--graphics-png=", 0) == 0 && a.size() > 15) {
            options.graphicsPng = a.substr(15);
        } else if (a.rfind("--markers=", 0) == 0 && a.size() == 11 && a[10] >= '0' &&
                   a[10] <= '7') {
            options.mode.markers = markersOfDigit(a[10]);
        } else if (a.rfind("--memory=", 0) == 0 && wholeNumber(a.substr(9), options.heapMegabytes)) {
            if (options.heapMegabytes > kMaxMemoryMegabytes) {
                std::fprintf(stderr, "korventa: %s: the budget is at most %zu MB\n", a.c_str(),
                             kMaxMemoryMegabytes);
                return 2;
            }
        } else if (a.rfind("--memory-model=", 0) == 0 &&
                   term::parseMemoryModel(a.substr(15), options.memoryModel)) {
        } else if (a.rfind("--stop-after=", 0) == 0 && wholeNumber(a.substr(13), options.stopAfter)) {
        } else if (a.empty() || a[0] != '-') {
            // A name beside another: the environment and a run each take one program file.
            if (!run && fileName.empty()) {
                fileName = a;
            } else {
                extraFileName(a);
                return 2;
            }
        } else {
            std::fprintf(stderr, "korventa: bad option %s (see korventa --help)\n", a.c_str());
            return 2;
        }
    }
    if (run && !fileName.empty()) {
        extraFileName(fileName);
        return 2;
    }
    if (!run) {
        usage();
        return 2;
    }
    return runFile(options);
}
