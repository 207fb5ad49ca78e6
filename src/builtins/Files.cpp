// Console and file input and output: consulting program files, the current output and input
// files, characters, integers and atoms read and written, listing the database, the cursor.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "platform/FileNames.h"
#include "platform/ProgramFile.h"
#include "toplevel/Interpreter.h"
#include "toplevel/ReadStoreSolve.h"

extern char** environ;

namespace korventa {

using namespace term;

namespace {

constexpr size_t kMaxFileName = 20;
constexpr size_t kMaxStreamName = 14;
constexpr size_t kMaxDataLine = 80;

// A file name from an atom: cut to 20 characters, ".PRO" added to a name without a dot.
std::string formFileName(const std::string& atomName) {
    std::string n = atomName.substr(0, kMaxFileName);
    if (n == "user" || n == "LST:") return n;
    if (n.find('.') == std::string::npos) {
        if (n.size() > kMaxFileName - 4) n.resize(kMaxFileName - 4);
        n += ".PRO";
    }
    return n;
}

// The file a program names, within the check's folder when there is one (fileFolder): there
// a name with a directory part finds no file.
platform::ResolvedName programFile(const BuiltinState& st, const std::string& name) {
    if (!st.fileAccess) return {};
    if (st.fileFolder.empty()) return platform::resolveFileName(name);
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return {};
    return platform::resolveFileName(st.fileFolder + "/" + name);
}

#ifndef __EMSCRIPTEN__
// True when a program of this name can be started from PATH.
bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}
#endif

// A program file for consult, read as every program file is read (the editor's load, --run):
// its program lines as CP866 with CR LF, from a scratch file. A slow pipe is waited for while
// `stop` is false; `cut` tells what of the file did not fit.
std::FILE* openProgramText(const std::string& path, const platform::TextLimits& limits,
                           const platform::ReadStop& stop, platform::TextCut& cut) {
    platform::FileText read;
    if (platform::readProgramFile(path, read, limits, stop) == platform::LoadStatus::CannotOpen)
        return nullptr;
    cut = read.cut;
    std::FILE* text = std::tmpfile();
    if (!text) return nullptr;
    for (const std::string& line : read.text.lines) {
        std::fwrite(line.data(), 1, line.size(), text);
        std::fwrite("\r\n", 1, 2, text);
    }
    std::rewind(text);
    return text;
}

}  // namespace

// A text file for reading, as the program's files are read everywhere: read whole (without
// blocking on a pipe with no writer, a slow one waited for while F10 and Ctrl-C are watched),
// and a file that is UTF-8 with characters beyond ASCII is read as the CP866 text it spells.
// A regular file too long to read whole is read as it stands, line by line.
std::FILE* Interpreter::openTextFile(const std::string& path) {
    constexpr uint64_t kWholeBytes = uint64_t(64) << 20;
    std::string bytes;
    platform::ReadEnd end;
    auto take = [&bytes](std::string_view chunk) {
        bytes.append(chunk);
        return true;
    };
    if (platform::readFileChunks(path, kWholeBytes, [this] { return pollStops(); }, take, end) ==
            platform::LoadStatus::CannotOpen ||
        hasError())
        return nullptr;
    if (end.unended) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return std::fopen(path.c_str(), "rb");
    }
    platform::FileForm form;
    bytes = platform::decodeFileBytes(bytes, form);
    std::FILE* text = std::tmpfile();
    if (!text) return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), text);
    std::rewind(text);
    return text;
}

// ---- output channels ------------------------------------------------------------------------

bool Interpreter::closeOutput() {
    // Written text sits in the stream's buffer until the close: a full disk shows only there.
    bool closed = true;
    if (output.kind == OutputChannel::Printer && output.file) {
        // What was printed goes to the print spooler when there is one, else to LST.TXT.
        if (std::fflush(output.file) != 0) {
            output.failed = true;
            closed = false;
        }
        bool spooled = false;
#ifndef __EMSCRIPTEN__  // the browser has no print spooler: what was printed goes to LST.TXT
        if (onPath("lp") && !output.failed) {
            std::string path = output.printPath;
            char* argv[] = {const_cast<char*>("lp"), const_cast<char*>("-s"),
                            const_cast<char*>(path.c_str()), nullptr};
            pid_t pid;
            // The spooler gets the default signals, the file-size one that this program
            // ignores included.
            posix_spawnattr_t attr;
            posix_spawnattr_init(&attr);
            sigset_t dflt;
            sigemptyset(&dflt);
            sigaddset(&dflt, SIGXFSZ);
            posix_spawnattr_setsigdefault(&attr, &dflt);
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
            const int spawned = posix_spawnp(&pid, "lp", nullptr, &attr, argv, environ);
            posix_spawnattr_destroy(&attr);
            if (spawned == 0) {
                int status = 0;
                waitpid(pid, &status, 0);
                spooled = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
        }
#endif
        if (std::fclose(output.file) != 0) closed = false;
        output.file = nullptr;
        if (!spooled) {
            std::FILE* in = std::fopen(output.printPath.c_str(), "rb");
            // Never through a link: in a shared folder it could be anyone's file.
            std::FILE* out = platform::openForWriting("LST.TXT", platform::OpenWrite::AppendNoFollow);
            if (in && out) {
                char buf[8192];
                size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
                    if (std::fwrite(buf, 1, n, out) != n) closed = false;
            } else {
                closed = false;
            }
            if (in) std::fclose(in);
            if (out && std::fclose(out) != 0) closed = false;
        }
        std::remove(output.printPath.c_str());
    }
    if (output.file && std::fclose(output.file) != 0) closed = false;
    output = OutputChannel{};
    outputName = "user";
    return closed;
}

void Interpreter::closeInput() {
    if (inputFile) std::fclose(inputFile);
    inputFile = nullptr;
    inputName = "user";
}

// ---- console line reading --------------------------------------------------------------------

// One line from the keyboard with echo and Backspace, for the data built-ins and the tell
// question. F10 and Ctrl-C stop the query as they do everywhere else.
bool Interpreter::readConsoleLine(std::string& line, size_t maxLength) {
    line.clear();
    scr.flushSink();
    for (;;) {
        platform::KeyCode k = kbd.readKeyCode();
        uint8_t c = platform::keyChar(k);
        if (c == 0) {
            if (platform::keyScan(k) == platform::keyScan(kKeyF10)) {
                errorCode = kStopF10;
                return false;
            }
            continue;
        }
        if (c == 3) {
            errorCode = kStopCtrlC;
            return false;
        }
        if (c == 13) {
            scr.write("\r\n");
            return true;
        }
        if (c == 8) {
            if (!line.empty()) {
                line.pop_back();
                scr.write("\b \b");
            }
            continue;
        }
        if (c < 0x20 || line.size() >= maxLength) continue;
        line.push_back(static_cast<char>(c));
        scr.write(std::string_view(reinterpret_cast<const char*>(&c), 1));
        scr.flushSink();
    }
}

// ---- the built-ins ---------------------------------------------------------------------------

void Interpreter::biConsult(Activation& act) { consult(act); }

void Interpreter::biNl(Activation&) { outLineEnd(); }

void Interpreter::biWrite(Activation&) { writeTerm(goalArg1); }

void Interpreter::biPut(Activation&) {
    Node* a1 = goalArg1;
    if (a1->kind == NK_INT) {
        char c = static_cast<char>(a1->ival & 0xFF);
        outText(std::string_view(&c, 1));
        return;
    }
    if (a1->kind == NK_STRUCT && a1->functor == dotAtom) {
        putCodes(a1);
        return;
    }
    raiseWithChain(kErrNotNumber);
}

void Interpreter::biTab(Activation&) {
    Node* a1 = goalArg1;
    if (a1->kind != NK_INT) {
        raiseWithChain(kErrNotNumber);
        return;
    }
    outText(std::string(a1->ival < 2 ? 1 : static_cast<size_t>(a1->ival), ' '));
}

void Interpreter::biCursor(Activation&) {
    if (goalArg1->kind != NK_INT || goalArg2->kind != NK_INT) {
        raiseWithChain(kErrNotNumber);
        return;
    }
    scr.gotoXY(goalArg2->ival & 0xFF, goalArg1->ival & 0xFF);
}

void Interpreter::biClrScr(Activation&) { scr.clearWindow(); }

void Interpreter::biTell(Activation&) { tell(goalArg1); }

void Interpreter::biTold(Activation&) {
    if (!closeOutput() && !hasError()) errorCode = kErrSystem;
}

void Interpreter::biSee(Activation&) { see(goalArg1); }

void Interpreter::biSeen(Activation&) { closeInput(); }

// read and readatom: a line of the console or of the file being read, as an integer or as an
// atom.
void Interpreter::biRead(Activation& act) {
    Node* a1 = goalArg1;
    std::string line;
    if (inputName == "user") {
        scr.write(":");
        if (!readConsoleLine(line, kMaxDataLine)) return;
    } else {
        bool ended = false;
        if (!inputFile || std::feof(inputFile) || !readFileLine(inputFile, line, ended)) {
            successFlag = false;
            return;
        }
        if (line.size() > kMaxDataLine) line.resize(kMaxDataLine);
    }
    if (act.G->code == kBiReadAtom) {
        bool saved = store.permanent();
        store.setPermanent(true);
        Atom* a = intern(line);
        store.setPermanent(saved);
        if (hasError()) return;
        Node* n = newAtomNode(a);
        if (!hasError()) successFlag = unify(a1, n);
        return;
    }
    size_t i = 0;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    if (i >= line.size()) {
        successFlag = false;
        return;
    }
    uint16_t v = 0;
    for (; i < line.size(); ++i) {
        if (!isDigit(static_cast<uint8_t>(line[i]))) {
            successFlag = false;
            return;
        }
        v = static_cast<uint16_t>(v * 10 + (line[i] - '0'));
    }
    if (negative) v = static_cast<uint16_t>(-v);
    successFlag = deliverInt(a1, static_cast<int16_t>(v));
}

// get0 and get: the next character, or the next printable one.
void Interpreter::biGet(Activation& act) {
    Node* a1 = goalArg1;
    bool any = act.G->code == kBiGet0;
    for (;;) {
        int c;
        if (inputName != "user") {
            if (pollStops()) return;
            c = inputFile ? std::fgetc(inputFile) : EOF;
            if (c == EOF) {
                successFlag = false;
                return;
            }
        } else {
            scr.flushSink();
            c = kbd.readKey();
            if (!graphicsOn && isPrintable(static_cast<uint8_t>(c))) {
                uint8_t b = static_cast<uint8_t>(c);
                scr.write(std::string_view(reinterpret_cast<const char*>(&b), 1));
            }
        }
        if (any || isPrintable(static_cast<uint8_t>(c))) {
            successFlag = deliverInt(a1, c);
            return;
        }
    }
}

void Interpreter::biListing(Activation&) { listing(goalArg1); }

// The characters of a list's elements, in turn: those before an element that is no integer
// are written before its error. Written in pieces, so that a long list takes little memory.
void Interpreter::putCodes(Node* list) {
    std::string text;
    ChainWalk walk(list);
    for (Node* cell = list; cell->args;) {
        Node* e = deref(cell->args);
        if (e->kind != NK_INT) {
            outText(text);
            if (!hasError()) raiseWithChain(kErrNotNumber);
            return;
        }
        text.push_back(static_cast<char>(e->ival & 0xFF));
        if (text.size() >= 4096) {
            outText(text);
            text.clear();
            if (hasError()) return;
        }
        Node* rest = cell->args->link ? deref(cell->args->link) : nullptr;
        if (!rest || rest->kind != NK_STRUCT || rest->functor != dotAtom) break;
        if (!chainGoesOn(walk, rest)) break;
        cell = rest;
    }
    outText(text);
}

void Interpreter::tell(Node* a) {
    if (a->kind != NK_ATOM) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    std::string name = formFileName(a->atom->name);
    if (!closeOutput()) {  // the text of the file left behind did not all reach it
        errorCode = kErrSystem;
        return;
    }
    if (name == "user") return;
    if (name == "LST:") {
        if (!fileAccess || !fileFolder.empty()) {
            errorCode = kErrSystem;
            return;
        }
        char path[] = "/tmp/korventa-lst-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0) {
            errorCode = kErrSystem;
            return;
        }
        output.kind = OutputChannel::Printer;
        output.file = fdopen(fd, "wb");
        output.printPath = path;
        outputName = "LST:";
        return;
    }
    if (!fileAccess) {
        errorCode = kErrSystem;
        return;
    }
    platform::ResolvedName file = programFile(*this, name);
    // A FIFO or a device is no file to write a program's output to: opening one could wait
    // for ever for a reader.
    if (file.path.empty() || (file.exists && platform::isSpecialFile(file.path))) {
        errorCode = kErrSystem;
        return;
    }
    if (file.exists) {
        scr.write(cp("*** файл ") + name + cp(" существует. стереть? (Y/N)"));
        scr.write("\r\n");
        std::string answer;
        if (!readConsoleLine(answer, kMaxDataLine)) return;
        uint8_t c = answer.empty() ? 0 : static_cast<uint8_t>(answer[0]);
        if (!(c == 'Y' || c == 'y' || c == 0x8D || c == 0xAD)) {  // Y y Н н
            errorCode = kErrSystem;
            return;
        }
    }
    std::FILE* f = platform::openForWriting(file.path, platform::OpenWrite::Replace);
    if (!f) {
        errorCode = kErrSystem;
        return;
    }
    output.kind = OutputChannel::File;
    output.file = f;
    outputName = name.substr(0, kMaxStreamName);
}

void Interpreter::see(Node* a) {
    if (a->kind != NK_ATOM) {
        raiseWithChain(kErrBuiltinArgs);
        return;
    }
    std::string name = formFileName(a->atom->name);
    if (inputName != "user") closeInput();
    if (name == "user") {
        inputName = "user";
        return;
    }
    platform::ResolvedName file =
        programFile(*this, name);
    inputFile = file.exists ? openTextFile(file.path) : nullptr;
    if (!inputFile) {
        inputName = "user";
        if (!hasError()) errorCode = kErrSystem;  // else F10 or Ctrl-C ended the wait
        return;
    }
    inputName = name.substr(0, kMaxStreamName);
}

void Interpreter::listing(Node* a) {
    if (a->kind != NK_ATOM) {
        raiseWithChain(kErrNotAtom);
        return;
    }
    bool all = a->atom->name.empty();
    for (Node* c = clauseHead; c && !hasError(); c = c->link) {
        if (!all && c->functor != a->atom) continue;
        writeTerm(c);
        if (Node* goals = clauseGoals(c)) {
            outText(" :-");
            for (Node* g = goals; g; g = g->link) {
                outLineEnd();
                outText("        ");
                writeTerm(g);
                if (g->link) outText(",");
            }
        }
        outText(".");
        outLineEnd();
        outLineEnd();
    }
}

// ---- consult ---------------------------------------------------------------------------------

namespace {

// The calling query's state, which reading the file's clauses and solving its own queries
// would otherwise overwrite: the reader's record of the clause (ClauseScan), the solver's
// registers, the level stack's entries in use and how the store is being filled. Taken as the
// file's level opens and given back as it closes, however the file's loop ends; the records
// are moved back, so that giving them back asks for no memory.
class CallerKept {
public:
    explicit CallerKept(Interpreter& in)
        : in(in),
          scan(in),
          regs(in),
          levels(in.levelStack, in.levelStack + in.solveDepth + 2),
          floors(in.cutFloor, in.cutFloor + in.solveDepth + 2),
          readingClauses(in.store.readingClauses),
          permanentStore(in.store.permanent()) {}
    ~CallerKept() {
        static_cast<reader::ClauseScan&>(in) = std::move(scan);
        static_cast<engine::SolverRegisters&>(in) = regs;
        std::copy(levels.begin(), levels.end(), in.levelStack);
        std::copy(floors.begin(), floors.end(), in.cutFloor);
        in.store.readingClauses = readingClauses;
        in.store.setPermanent(permanentStore);
    }
    CallerKept(const CallerKept&) = delete;
    CallerKept& operator=(const CallerKept&) = delete;

private:
    Interpreter& in;
    reader::ClauseScan scan;
    engine::SolverRegisters regs;
    std::vector<LevelEntry> levels;
    std::vector<FloorEntry> floors;
    bool readingClauses, permanentStore;
};

// A consulted file's clauses, line by line to its end. An error in the file ends the consult,
// and its report names the file and the line, since the report's own line is the editor's; a
// stop code ends only the file's own query.
class ConsultSource final : public ClauseSource {
public:
    ConsultSource(Interpreter& in, ConsultLevel& lv, const std::string& name)
        : in(in), lv(lv), name(name) {}

    int16_t failure = 0;  // an error that ended the consult, shown already

    bool more() override {
        if (lv.ended && in.pendingTextStart == 0) return false;
        if (in.pollStops()) {  // an endless file is read line by line: F10 and Ctrl-C end it
            failure = in.errorCode;
            return false;
        }
        return true;
    }

    LineTake firstLine() override {
        if (in.pendingTextStart > 0) {
            lv.pendingFirst = in.pendingText;
            lv.pendingFirstLine = lv.lineNumber;
            in.pendingText.clear();
            in.pendingTextStart = 0;
        } else {
            in.readFileLine(lv.file, lv.pendingFirst, lv.ended);
            lv.pendingFirstLine = lv.linesRead++;
            if (in.hasError()) {
                failure = in.errorCode;
                return LineTake::End;
            }
        }
        const std::string& first = lv.pendingFirst;
        if (first.find_first_not_of(' ') == std::string::npos ||
            in.fileCommentSet[static_cast<uint8_t>(first[0])] || onlyComment(first))
            return LineTake::Skip;
        lv.firstDelivered = false;
        in.errorShown = false;
        return LineTake::Clause;
    }

    LoopStep afterRead() override {
        if (!in.hasError()) return LoopStep::Go;
        if (!isStop(in.errorCode)) in.reportError(notLoaded(lv.errorLine));
        failure = in.errorCode;
        return LoopStep::End;
    }

    void clauseRefused() override {
        in.reportError(notLoaded(lv.lineNumber));
        failure = in.errorCode;
    }

    // The store is full: the clauses after this one would each be refused in turn.
    LoopStep afterRefusal() override { return LoopStep::End; }

    bool queryFailed() override {
        // An error of a file this query consulted was shown where it occurred.
        if (!in.errorShown) in.reportError(notLoaded(lv.lineNumber));
        failure = in.errorCode;
        return true;
    }

    LoopStep queryDone(bool failed) override {
        if (failed) return LoopStep::End;
        in.errorCode = 0;  // a stop code ends only the file's own query
        return LoopStep::Go;
    }

    // Not reached: a refusal of memory passes on to the line that called consult, once the
    // level is given up (consult).
    LoopStep memoryRefused() override { return LoopStep::End; }

private:
    // Where the error that ends the consult stands, and that the rest of the file was not read.
    std::string notLoaded(int32_t line) const {
        return cp("Файл ") + name + cp(", строка ") + std::to_string(line) +
               cp(" (с 0): остаток файла не загружен.");
    }

    Interpreter& in;   // the run that consults
    ConsultLevel& lv;  // the file's level: its stream and the first line handed to the reader
    const std::string name;  // the file's name as the reports give it
};

}  // namespace

void Interpreter::consult(Activation&) {
    Node* a = goalArg1;
    if (a->kind != NK_ATOM) {
        errorCode = kErrConsultNotAtom;
        return;
    }
    std::string name = formFileName(a->atom->name);
    if (consultDepth == kMaxConsultDepth) {
        errorCode = kErrConsultTooDeep;
        return;
    }
    platform::ResolvedName file =
        programFile(*this, name);
    const platform::TextLimits limits =
        editor ? platform::textRoom(editor->roomLines()) : platform::TextLimits{};
    platform::TextCut cut;
    std::FILE* f =
        file.exists ? openProgramText(file.path, limits, [this] { return pollStops(); }, cut) : nullptr;
    answerShown = true;
    if (!f) {
        if (!hasError()) errorCode = kErrFileNotFound;
        return;
    }
    if (cut.any() && !hasError()) {  // not when a stop request ended the reading
        for (const std::string& note : platform::describeCut(cut, limits)) {
            scr.write("\r\n");
            scr.write(note);
        }
        scr.write("\r\n");
    }
    int16_t failure = 0;
    {
        CallerKept caller(*this);  // given back after the level, however its loop ends
        ++consultDepth;
        ConsultLevel& lv = levels[consultDepth];
        lv.file = f;
        lv.ended = false;
        lv.linesRead = lv.lineNumber = lv.errorLine = 0;
        for (auto& b : fileCommentSet) b = false;
        for (uint8_t c : {'$', '%', '&', '@'}) fileCommentSet[c] = true;
        pendingTextStart = 0;
        pendingText.clear();

        ConsultSource source(*this, lv, name);
        // The level is given up the same way however the file's loop ends, also when the
        // machine refuses memory and the refusal passes on to the line that called consult.
        auto leaveLevel = [&] {
            std::fclose(lv.file);
            lv.file = nullptr;
            --consultDepth;
            pendingTextStart = 0;
            pendingText.clear();
        };
        try {
            readStoreSolve(source);
        } catch (const std::bad_alloc&) {
            leaveLevel();
            throw;
        }
        failure = source.failure;
        leaveLevel();
    }
    answerShown = true;
    errorCode = failure;
    if (isError(failure)) errorShown = true;
    successFlag = failure == 0;
}

}  // namespace korventa
