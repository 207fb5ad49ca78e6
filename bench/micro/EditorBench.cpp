// The editor's power tools on the largest text it holds (2,937 lines of 150 characters): a
// search over the whole text, a replace-all of a frequent word, and a screen of highlighted
// rows drawn again; the program file of that text read and written back. Each should take
// well under 100 ms.
#include <benchmark/benchmark.h>

#include "ide/Editor.h"
#include "ide/EditorBuffer.h"
#include "ide/Search.h"
#include "platform/Cp866.h"
#include "platform/Headless.h"
#include "platform/Keyboard.h"
#include "platform/ProgramFile.h"
#include "screen/Screen.h"
#include "screen/Windows.h"

namespace korventa {
namespace {

// Program text as people write it: built-in names, operators, punctuation and user words.
std::vector<std::string> largestText() {
    const std::string piece =
        platform::utf8ToCp866("ДОБ(факт(_X)), write(_X), nl, atomic(_Y) :- длина(_L, 3); fail. ");
    std::string line;
    while (line.size() < 150) line += piece;
    line.resize(150);
    return std::vector<std::string>(ide::kMaxEditorLines, line);
}

// The editor on the headless screen; message boxes are answered by the scripted keys' Esc.
struct Bench {
    screen::Screen scr;
    platform::ScriptedKeys keys;
    platform::Keyboard kbd{&keys};
    screen::Windows win{scr, kbd};
    ide::EditorBuffer buf;
    ide::Editor ed{scr, kbd, win, buf};

    Bench() {
        buf.lines = largestText();
        buf.maxLineLength = 150;
        win.scheme.sound = false;  // a closing box would play its tones
        ed.editorOpen = true;
        ed.openWindow();
    }
};

void SearchWholeText(benchmark::State& state) {
    Bench b;
    ide::SearchSettings s;
    s.searchText = platform::utf8ToCp866("нигде");  // not in the text: every line is read
    for (auto _ : state) {
        b.ed.resetView();
        ide::searchFromCursor(b.ed, s, false);
    }
}
BENCHMARK(SearchWholeText)->Unit(benchmark::kMillisecond);

void ReplaceAllFrequentWord(benchmark::State& state) {
    Bench b;
    const std::vector<std::string> text = b.buf.lines;
    ide::SearchSettings s;
    s.searchText = "write";  // twice on every line
    s.replaceText = "print";
    s.replaceAll = true;
    for (auto _ : state) {
        state.PauseTiming();
        b.buf.lines = text;
        b.ed.resetView();
        state.ResumeTiming();
        ide::searchFromCursor(b.ed, s, true);
    }
    if (b.buf.lines.back().find("write") != std::string::npos) state.SkipWithError("not replaced");
}
BENCHMARK(ReplaceAllFrequentWord)->Unit(benchmark::kMillisecond);

void RedrawHighlightedScreen(benchmark::State& state) {
    Bench b;
    b.ed.block = {3, 10, 12, 40, true};
    for (auto _ : state) b.ed.redrawText();
}
BENCHMARK(RedrawHighlightedScreen)->Unit(benchmark::kMicrosecond);

// A program file of the largest text read and written back, as CP866 and as UTF-8 (whose
// every line is decoded and, for the save, encoded again).
std::string largestFile(bool utf8) {
    std::string file;
    for (const std::string& line : largestText()) file += (utf8 ? platform::cp866ToUtf8(line) : line) + "\r\n";
    return file;
}

void ReadAndWriteProgramFile(benchmark::State& state) {
    const std::string file = largestFile(state.range(0) != 0);
    for (auto _ : state) {
        const platform::FileText t = platform::readProgramBytes(file);
        benchmark::DoNotOptimize(platform::encodeProgramFile(t.text, t.form).bytes.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(ReadAndWriteProgramFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A device that never ends a line, read up to the reader's bound.
void ReadEndlessDevice(benchmark::State& state) {
    for (auto _ : state) {
        platform::FileText t;
        platform::readProgramFile("/dev/zero", t);
        if (!t.cut.unended) state.SkipWithError("read past the bound");
    }
}
BENCHMARK(ReadEndlessDevice)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korventa
