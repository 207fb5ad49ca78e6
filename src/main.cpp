// The program's entry: the command line, and the interpreter run on a thread of its own with a
// large fixed stack, so that deep terms end in the system's own error, whatever the limit of
// the shell that started it.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ide/EditorBuffer.h"
#include "ide/ProgramFile.h"
#include "platform/StdoutSink.h"
#include "platform/StreamKeys.h"
#include "screen/KeyTest.h"
#include "screen/Keyboard.h"
#include "screen/Screen.h"
#include "toplevel/Interpreter.h"

namespace {

using namespace korventa;

// The interpreter thread's stack: the same on every machine.
constexpr size_t kInterpreterStack = size_t(256) << 20;

struct RunOptions {
    std::string file;
    char mode = 'N';
    char solutions = 'S';
    char markers = '0';
};

void usage() {
    std::fprintf(stderr,
                 "usage: korventa --run FILE [--all] [--trace] [--markers=D]\n"
                 "       korventa --keytest\n");
}

struct ThreadJob {
    RunOptions* options;
    ide::EditorBuffer* buffer;
    screen::Screen* screen;
    screen::Keyboard* keyboard;
};

void* interpreterThread(void* arg) {
    auto* job = static_cast<ThreadJob*>(arg);
    auto interp = std::make_unique<Interpreter>(*job->screen, *job->keyboard);
    interp->editor = job->buffer;
    interp->setStackLimitHere(kInterpreterStack - (size_t(64) << 10));
    interp->runTopLevel(job->options->mode, job->options->solutions, job->options->markers);
    return nullptr;
}

int runFile(RunOptions& options) {
    ide::ProgramText text;
    errno = 0;
    if (ide::loadProgramFile(options.file, text) != ide::LoadStatus::Ok) {
        std::fprintf(stderr, "korventa: cannot read %s: %s\n", options.file.c_str(),
                     std::strerror(errno));
        return 2;
    }
    ide::EditorBuffer buffer;
    buffer.lines = text.lines;
    if (buffer.lines.empty()) buffer.lines.emplace_back();

    platform::StdoutSink sink(stdout);
    screen::Screen screen;
    screen.setSink(&sink);
    std::unique_ptr<platform::KeySource> keys;
    if (isatty(STDIN_FILENO)) {
        auto raw = std::make_unique<platform::RawTerminalKeySource>();
        if (raw->ok()) keys = std::move(raw);
    }
    if (!keys) keys = std::make_unique<platform::StreamKeySource>(stdin);
    screen::Keyboard keyboard(keys.get());

    ThreadJob job{&options, &buffer, &screen, &keyboard};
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
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    bool run = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--keytest" && argc == 2) {
            return screen::runKeyTest();
        } else if (a == "--run" && i + 1 < argc) {
            run = true;
            options.file = argv[++i];
        } else if (a == "--all") {
            options.solutions = 'M';
        } else if (a == "--trace") {
            options.mode = 'T';
        } else if (a.rfind("--markers=", 0) == 0 && a.size() == 11 && a[10] >= '0' &&
                   a[10] <= '7') {
            options.markers = a[10];
        } else {
            std::fprintf(stderr, "korventa: bad option %s\n", a.c_str());
            usage();
            return 2;
        }
    }
    if (!run) {
        usage();
        return 2;
    }
    return runFile(options);
}
