// The whole environment: the editor, its menus and dialogs, loads and saves, blocks, search and
// replace, help, runs of small programs and terminal resizes, driven by keys decoded from the
// input on the headless screen. Every input starts afresh on one of a few files in a private
// scratch folder; every run stops after a fixed number of unifications, programs may open no
// files, and nothing typed can name a file outside the folder ('/' is never typed).
//
// The input, byte by byte:
//   byte 0          the file the environment starts on (see kStartFiles)
//   0x20..0x7E      that character typed ('/' types '\')
//   0x80..0xAF, 0xE0..0xF1   the Cyrillic letter of that CP866 code typed
//   0xB0..0xDF, 0xF2..0xFF   one of the common keys (commonKeys)
//   0x01 N          any key the environment knows (allKeys), the Nth
//   0x02 C R        the terminal resized to C x R cells (C 0: back to 80 x 25)
//   0x03 N          one of the scratch folder's file names typed (kTypedNames)
//   0x04 N          a small program typed, line by line (kPrograms)
//   0x05 N          the next key typed N % 64 + 2 times
//   0x06 L ...      a paste from the terminal of the L bytes that follow (CR, LF, TAB and
//                   other control bytes as they are, '/' as '\')
//   0x07 N M        a paste of 1 + 12 N lines of M characters each, between CR LF: long
//                   lines and more lines than the text has room for
//   0x00            keys from here on wait, typed ahead (keyWaiting), or no longer
//   0x08 BS, 0x09 Tab, 0x0D Enter, 0x1B Esc, 0x7F Del; other control bytes Ctrl and a letter.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ide/App.h"
#include "ide/Rescue.h"
#include "platform/Cp866.h"
#include "platform/Headless.h"
#include "platform/Keyboard.h"
#include "platform/Keys.h"
#include "platform/ProgramFile.h"
#include "platform/TerminalWriter.h"
#include "screen/Screen.h"

namespace {

using namespace korventa;
using platform::KeyCode;
using platform::NamedKey;

std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

// ---- the scratch folder ------------------------------------------------------------------------

struct ScratchFile {
    const char* name;
    std::string bytes;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the folder holds at the start of every input: two examples, the thousand lines that
// once crashed the status line, an empty file, one of lines longer than the editor takes, one
// with line comments and one in UTF-8.
std::vector<ScratchFile> makeScratchFiles() {
    std::vector<ScratchFile> files;
    files.push_back({"FAMILY.PRO", readFile(KORVENTA_SOURCE_DIR "/examples/FAMILY.PRO")});
    files.push_back({"HANOI.PRO", readFile(KORVENTA_SOURCE_DIR "/examples/HANOI.PRO")});
    std::string big;
    for (int i = 0; i < 1000; ++i) big += "f(" + std::to_string(i) + ").\r\n";
    files.push_back({"BIG.PRO", big});
    files.push_back({"EMPTY.PRO", ""});
    std::string odd = std::string(200, 'x') + "\r\n\t" + cp("длинная строка") + "\t\r\n" +
                      std::string(400, 'y') + "\n\x1A" + "z\r\n" + std::string(1, '\0') + "\x7F\r";
    files.push_back({"LONG.PRO", odd});
    // Line comments, one of them on lines past the text's end.
    platform::ProgramText notes;
    notes.lines = {cp("% с комментариями"), "p(1).", "p(2).", cp("?- p(_X), ВЫВОД(_X)."), "", "q."};
    notes.comments.push_back({0, 2, {cp("Первый"), "second", "", "", std::string(80, '=')}});
    notes.comments.push_back({4, 4, {"", "", "", "", "last"}});
    notes.comments.push_back({40, 60, {cp("за концом"), "", "", "", ""}});
    files.push_back({"NOTES.PRO", platform::formatProgramFile(notes)});
    // Written by an editor of today: UTF-8 with a byte-order mark and lone LFs.
    files.push_back({"UTF8.PRO", "\xEF\xBB\xBFмать(мария, анна).\n?- мать(_М, анна), ВЫВОД(_М).\n"});
    return files;
}

// Made once per process, removed by a later one; every input starts it afresh. It is the current
// folder only while an input runs, so that a crash's report lands in it unless the fuzzer is
// given an absolute -artifact_prefix (fuzz/run.sh gives one).
class Scratch {
public:
    Scratch() : files_(makeScratchFiles()) {
        // In memory where the machine has it: every save is flushed to the disk, and a
        // session may save a hundred times.
        const std::string prefix = "korventa-envfuzz-" + std::to_string(::getpid()) + "-";
        std::string inMemory = "/dev/shm/" + prefix + "XXXXXX", onDisk = "/tmp/" + prefix + "XXXXXX";
        removeLeftovers("/dev/shm");
        removeLeftovers("/tmp");
        const char* made = ::mkdtemp(inMemory.data());
        if (!made) made = ::mkdtemp(onDisk.data());
        if (!made) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir_ = made;
        // The help file the build made, found in the current folder first.
        const std::string help = readFile(KORVENTA_FUZZ_HELP_FILE);
        if (help.empty()) {
            std::fprintf(stderr, "no help file at %s\n", KORVENTA_FUZZ_HELP_FILE);
            std::abort();
        }
        write("korv.hlp", help);
    }
    static Scratch& instance() {
        static Scratch s;
        return s;
    }
    // Empties the folder but for the help file, puts the files back and makes it current.
    void enter() {
        std::error_code ec;
        home_ = std::filesystem::current_path(ec);
        std::filesystem::current_path(dir_, ec);
        for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
            if (entry.path().filename() == "korv.hlp") continue;
            std::filesystem::remove_all(entry.path(), ec);
        }
        for (const ScratchFile& f : files_) write(f.name, f.bytes);
    }
    // Back to the fuzzer's own folder, where its corpus and crash reports are named from.
    void leave() {
        std::error_code ec;
        if (!home_.empty()) std::filesystem::current_path(home_, ec);
    }

private:
    // A fuzzer that crashed or was stopped leaves its folder: the folders of processes that
    // have ended go when the next one starts.
    static void removeLeftovers(const std::filesystem::path& parent) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
            const std::string name = entry.path().filename().string();
            int pid = 0;
            if (std::sscanf(name.c_str(), "korventa-envfuzz-%d-", &pid) != 1 || pid <= 0) continue;
            if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::filesystem::path dir_, home_;
    std::vector<ScratchFile> files_;
};

// The file named at start, by the first byte: none, or one of the folder's, or one not there.
const char* const kStartFiles[] = {"", "BIG.PRO", "FAMILY.PRO", "hanoi.pro", "EMPTY.PRO",
                                   "LONG.PRO", "NEW.PRO", "NOTES.PRO", "utf8.pro"};

// File names typed into the file dialogs: the folder's files, new ones, a mask, a directory.
const char* const kTypedNames[] = {"family.pro", "BIG.PRO", "hanoi", "empty.pro", "long.pro",
                                   "new.pro", "*.pro", "*.*", "b*.?ro", "nosuch", ".", "..",
                                   "$$TEMP$$.PRO", "ПРОГ.PRO", "notes.pro", "utf8.pro"};

// Programs typed into the editor, lines separated by '\n' (typed as Enter). None holds '/'.
const char* const kPrograms[] = {
    "?- ВЫВОД('привет'), ПС.",
    "п(0) :- !.\nп(_N) :- ВЫВОД(_N), ПС, _M is _N - 1, п(_M).\n?- п(5).",
    "цикл :- цикл.\n?- цикл.",
    "?- ВВОДЦЕЛ(_X), ВЫВОД(_X), ПС.",
    "?- ВВОДСИМВ(_C), ВЫВОД(_C).",
    "а(1). а(2). а(3).\n?- а(_X), ВЫВОД(_X), ПС, ЛОЖЬ.",
    "?- ДОБ(б(1)), б(_X), ВЫВОД(_X), УДАЛ(б(_)).",
    "?- ГРАФИКА, ЦВЕТ(4), ЛИНИЯ(0, 0, 100, 100), ОКРУЖ(50, 50, 20), ЗАКРАСКА(50, 50), ТЕКСТ.",
    "?- ТРАС, ханой(2), НЕТРАС.",
    "?- _X = f(_X), ВЫВОД(_X).",
    "?- ЗАПИСЬ_В(x), ВЫВОД(y), ЗАПИСЬ_КОН.",
    "?- СТОП.",
    "?- ВЫХОД.",
    "длина([], 0).\nдлина([_|_Т], _N) :- длина(_Т, _M), _N is _M + 1.\n?- длина([a, b], _N).",
    "?- ОЧИСТИТЬ, КУРСОР(10, 5), ВЫВОД('*'), ПРОБЕЛЫ(70), ВЫВОД(x).",
    "f(a\n?- f(_X",
    "% комментарий\n?- ВЫВОД(\"строка\"), ПС, ВЫВКОД(200).",
    "?- СЛУЧ(100, _R), _S is _R * 99999999 * 99999999, ВЫВОД(_S).",
};

// ---- keys ---------------------------------------------------------------------------------------

std::vector<KeyCode> distinct(std::vector<KeyCode> keys) {
    std::vector<KeyCode> out;
    for (KeyCode k : keys) {
        bool seen = k == 0;
        for (KeyCode o : out) seen = seen || o == k;
        if (!seen) out.push_back(k);
    }
    return out;
}

// Every key the environment knows: the named keys alone and with each modifier, Ctrl and Alt
// with each letter, Alt with each digit, and the keys the system names besides.
std::vector<KeyCode> makeAllKeys() {
    std::vector<KeyCode> keys;
    for (int k = 0; k < static_cast<int>(NamedKey::Count); ++k)
        for (unsigned mods : {0u, platform::kModShift, platform::kModCtrl, platform::kModAlt})
            keys.push_back(platform::namedKey(static_cast<NamedKey>(k), mods));
    for (char c = 'a'; c <= 'z'; ++c) {
        keys.push_back(platform::unicodeKey(static_cast<char32_t>(c), platform::kModCtrl));
        keys.push_back(platform::unicodeKey(static_cast<char32_t>(c), platform::kModAlt));
    }
    for (char c = '0'; c <= '9'; ++c)
        keys.push_back(platform::unicodeKey(static_cast<char32_t>(c), platform::kModAlt));
    namespace k = platform::key;
    for (KeyCode c : {k::CtrlEnter, k::CtrlJ, k::CtrlBackspace, k::ShiftTab, k::CtrlF1, k::CtrlF4,
                      k::AltF1, k::AltF5, k::CtrlC, k::CtrlS, k::CtrlQ, k::CtrlT, k::CtrlU,
                      k::CtrlZ, k::CtrlShiftZ, k::PasteBegin, k::PasteEnd})
        keys.push_back(c);
    return distinct(keys);
}

// The keys an editing session is made of, one byte each.
std::vector<KeyCode> makeCommonKeys() {
    namespace k = platform::key;
    std::vector<KeyCode> keys = {
        k::F1, k::F2, k::F3, k::F4, k::F5, k::F9, k::F10, k::AltF1, k::AltF5, k::CtrlF1, k::AltX,
        k::Up, k::Down, k::Left, k::Right, k::Home, k::End, k::PgUp, k::PgDn, k::CtrlPgUp,
        k::CtrlPgDn, k::CtrlLeft, k::CtrlRight, k::Ins, k::Del, k::Enter, k::Esc, k::Tab,
        k::ShiftTab, k::Backspace, k::CtrlBackspace, k::CtrlShiftZ,
        platform::namedKey(NamedKey::Home, platform::kModCtrl),
        platform::namedKey(NamedKey::End, platform::kModCtrl),
        platform::namedKey(NamedKey::F6), platform::namedKey(NamedKey::F7),
        platform::namedKey(NamedKey::F8)};
    for (char c = 'a'; c <= 'z'; ++c)
        keys.push_back(platform::unicodeKey(static_cast<char32_t>(c), platform::kModCtrl));
    return distinct(keys);
}

const std::vector<KeyCode>& allKeys() {
    static const std::vector<KeyCode> keys = makeAllKeys();
    return keys;
}
const std::vector<KeyCode>& commonKeys() {
    static const std::vector<KeyCode> keys = makeCommonKeys();
    return keys;
}

// One step of the session: a key, a resize, or a change of whether keys wait.
struct Step {
    enum Kind : uint8_t { Key, Resize, Typeahead } kind;
    KeyCode code = 0;
    int cols = 0, rows = 0;
};

// No session is longer than this many keys.
constexpr size_t kMaxKeys = 20000;

void typeText(const std::string& cp866, std::vector<Step>& out) {
    for (unsigned char c : cp866) {
        if (c == '/') c = '\\';
        out.push_back({Step::Key, c == '\n' ? platform::key::Enter : platform::charKey(c)});
    }
}

// A paste as the terminal backend gives it: its begin, a key for each byte of the text, and its
// end, which always comes, the text shortened to leave room for it within the session.
void pasteText(const std::string& bytes, std::vector<Step>& out) {
    if (out.size() + 2 > kMaxKeys) return;
    out.push_back({Step::Key, platform::key::PasteBegin});
    for (unsigned char c : bytes) {
        if (out.size() + 1 >= kMaxKeys) break;
        if (c == 0x1B) continue;  // the backend drops escapes inside a paste
        out.push_back({Step::Key, platform::charKey(c == '/' ? '\\' : c)});
    }
    out.push_back({Step::Key, platform::key::PasteEnd});
}

bool cyrillic(uint8_t b) { return (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1); }

std::vector<Step> decode(const uint8_t* data, size_t size) {
    std::vector<Step> out;
    size_t i = 0;
    int repeat = 1;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    auto pushKey = [&](KeyCode k) {
        if (k == 0) return;  // Ctrl with a character no key gives it to
        for (int r = 0; r < repeat; ++r) out.push_back({Step::Key, k});
        repeat = 1;
    };
    while (i < size && out.size() < kMaxKeys) {
        const uint8_t b = data[i++];
        if (b >= 0x20 && b <= 0x7E) {
            pushKey(platform::charKey(b == '/' ? '\\' : b));
        } else if (b >= 0x80) {
            if (cyrillic(b)) {
                pushKey(platform::charKey(b));
            } else {
                const size_t n = b < 0xE0 ? b - 0xB0 : b - 0xF2 + 48;
                pushKey(commonKeys()[n % commonKeys().size()]);
            }
        } else {
            switch (b) {
            case 0x00: out.push_back({Step::Typeahead}); break;
            case 0x01: pushKey(allKeys()[next() % allKeys().size()]); break;
            case 0x02: {
                const uint8_t c = next(), r = next();
                if (c == 0) out.push_back({Step::Resize, 0, 80, 25});
                else out.push_back({Step::Resize, 0, 1 + c % 200, 1 + r % 70});
                break;
            }
            case 0x03: typeText(cp(kTypedNames[next() % std::size(kTypedNames)]), out); break;
            case 0x04: typeText(cp(kPrograms[next() % std::size(kPrograms)]), out); break;
            case 0x05: repeat = next() % 64 + 2; break;
            case 0x06: {
                std::string text;
                for (size_t n = next(); n > 0 && i < size; --n) text.push_back(static_cast<char>(next()));
                pasteText(text, out);
                break;
            }
            case 0x07: {
                const size_t lines = 1 + size_t{next()} * 12, length = next();
                std::string text;
                for (size_t l = 0; l < lines && text.size() < kMaxKeys; ++l)
                    text += (l ? "\r\n" : "") + std::string(length, static_cast<char>('a' + l % 26));
                pasteText(text, out);
                break;
            }
            case 0x08: pushKey(platform::key::Backspace); break;
            case 0x09: pushKey(platform::key::Tab); break;
            case 0x0D: pushKey(platform::key::Enter); break;
            case 0x1B: pushKey(platform::key::Esc); break;
            case 0x7F: pushKey(platform::key::Del); break;
            default: pushKey(platform::unicodeKey(static_cast<char32_t>('a' + b - 1), platform::kModCtrl));
            }
        }
    }
    if (out.size() > kMaxKeys) out.resize(kMaxKeys);
    return out;
}

// The session's keys, with the screen shown at every wait on a terminal of the size the last
// resize gave. Past the end come Esc and F10 by turns, which close any dialog, stop a run and
// leave the editor for the menu; the session is then ended at the next return to the main loop.
class FuzzKeys final : public platform::KeySource {
public:
    FuzzKeys(std::vector<Step> steps, const screen::Screen& screen)
        : steps_(std::move(steps)), screen_(screen) {}
    ide::Environment* env = nullptr;

    KeyCode waitKey() override {
        while (next_ < steps_.size() && steps_[next_].kind != Step::Key) {
            const Step& s = steps_[next_++];
            if (s.kind == Step::Resize) {
                writer_.setSize(s.cols, s.rows);
                onTerminal_ = true;
            } else {
                typeahead_ = !typeahead_;
            }
        }
        present();
        askedSinceRead_ = false;
        if (next_ < steps_.size()) return steps_[next_++].code;
        if (env && env->ended == ide::EndReason::None) env->ended = ide::EndReason::Quit;
        // Esc and F10 close everything there is in a few keys: this many is a loop.
        if (++overruns_ > 10000) {
            std::fprintf(stderr, "the environment keeps reading keys after the session's end\n");
            std::abort();
        }
        return overruns_ % 2 ? platform::key::Esc : platform::key::F10;
    }
    // Typed ahead, every key of the session waits. Otherwise the user is paced, as the
    // environment's tests are: in the editor no key waits, and in a run one always does,
    // which a run that waits for a key before it reads one needs (the reminder of the dot
    // would wait seconds); a loop that drops waiting keys drops one.
    bool keyWaiting() override {
        if (typeahead_ && next_ < steps_.size()) return true;
        if (!env || !env->editorScreen || askedSinceRead_) return false;
        askedSinceRead_ = true;
        return true;
    }
    const std::atomic<uint32_t>& asyncKeys() const override { return none_; }

private:
    // The terminal is there from the first resize on: drawing it at every key costs a
    // session without resizes a quarter of its time.
    void present() {
        out_.clear();
        if (onTerminal_) writer_.render(screen_.frame(), out_);
        if (show_)
            std::fprintf(stderr, "---- key %zu\n%s", next_,
                         platform::dumpText(screen_.data(), 1, 1, 80, 25).c_str());
    }
    // With KORVENTA_FUZZ_SHOW set, every screen waited at goes to standard error: what a
    // reproducer did, key by key.
    const bool show_ = std::getenv("KORVENTA_FUZZ_SHOW") != nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int overruns_ = 0;
    bool typeahead_ = false;
    bool askedSinceRead_ = false;
    bool onTerminal_ = false;
    const screen::Screen& screen_;
    platform::TerminalWriter writer_;
    std::string out_;
    std::atomic<uint32_t> none_{0};
};

// A run may use this much of the fuzzer's stack, and stops after this many unifications.
constexpr size_t kRunStack = size_t(4) << 20;
constexpr uint64_t kRunUnifications = 20000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scratch::instance().enter();
    const char* startFile = size ? kStartFiles[data[0] % std::size(kStartFiles)] : "";
    screen::Screen scr;
    platform::RecordedSound sound;
    scr.setSoundDevice(&sound);
    FuzzKeys keys(decode(data + (size ? 1 : 0), size ? size - 1 : 0), scr);
    platform::Keyboard kbd(&keys);
    {
        ide::Environment env(scr, kbd, kRunStack);
        keys.env = &env;
        env.bannerDelayMs = 0;
        env.runStopAfter = kRunUnifications;
        env.runFileAccess = false;
        env.directoryChange = false;  // the folder stays the scratch folder
        env.startUp(startFile);
        env.mainLoop();
        keys.env = nullptr;
    }
    ide::rescue::watch(nullptr);
    Scratch::instance().leave();
    return 0;
}
