// The child processes of a check and their working folders.
#include "exercise/Isolated.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef __EMSCRIPTEN__
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <exception>
#endif

#include "platform/Cp866.h"
#include "platform/Signals.h"
#include "platform/ThreadStack.h"

namespace korventa::exercise {

// ---- working folders ----------------------------------------------------------------------------

bool removeTree(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d) return ::rmdir(path.c_str()) == 0 || errno == ENOENT;
    bool ok = true;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string p = path + "/" + name;
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) ok = removeTree(p) && ok;
        else if (::unlink(p.c_str()) != 0) ok = false;
    }
    ::closedir(d);
    return ::rmdir(path.c_str()) == 0 && ok;
}

namespace {

bool copyFile(const std::string& from, const std::string& to) {
    struct stat st;
    // Only a regular file of the exercise's: no device, no pipe, and a link is not followed
    // out of the folder.
    if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW);
    if (in < 0) return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buf[16384];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (::write(out, buf, static_cast<size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    return ok;
}

}  // namespace

WorkFolder::WorkFolder(const Exercise& ex) : ex_(ex) {
    if (ex.files == FileAccess::None) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = base + "/korventa-check-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path_ = buf.data();
}

WorkFolder::~WorkFolder() {
    if (!path_.empty()) removeTree(path_);
}

bool WorkFolder::refill() {
    if (path_.empty()) return ex_.files == FileAccess::None;
    DIR* d = ::opendir(path_.c_str());
    if (!d) return false;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    for (const std::string& name : names) {
        std::string p = path_ + "/" + name;
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (!removeTree(p)) return false;
        } else if (::unlink(p.c_str()) != 0) {
            return false;
        }
    }
    for (const std::string& name : ex_.fileNames) {
        const std::string disk = platform::cp866ToUtf8(name);
        if (!copyFile(ex_.folder + "/" + disk, path_ + "/" + disk)) return false;
    }
    return true;
}

#ifdef __EMSCRIPTEN__

IsolatedRun runIsolated(const std::vector<std::string>& program, const Exercise& ex,
                        const std::vector<bool>& wanted, const AbandonCheck& abandon,
                        const std::atomic<uint32_t>* keysPressed) {
    IsolatedRun run;
    run.outcomes.resize(ex.tests.size());
    WorkFolder folder(ex);
    RunSettings settings;
    settings.fileFolder = folder.path();
    // Once abandoned, the run going stops and no other starts.
    settings.prepare = [&] { return !run.abandoned && folder.refill(); };
    if (abandon) {
        settings.keysPressed = keysPressed;
        settings.stopAsked = [&] { return run.abandoned = run.abandoned || abandon(); };
    }
    runTests(program, ex, wanted, settings, 0, run.load,
             [&](size_t i, const Outcome& o) { run.outcomes[i] = o; });
    return run;
}

#else

namespace {

// ---- the records the child sends ----------------------------------------------------------------
// Each record: a letter ('L' the load's fault, 'T' a test's outcome, 'E' the end), then fields
// as decimal length, ':' and the bytes.

void putField(std::string& out, std::string_view s) {
    out += std::to_string(s.size());
    out += ':';
    out.append(s);
}
void putNumber(std::string& out, long long v) { putField(out, std::to_string(v)); }

class Fields {
public:
    explicit Fields(std::string_view s) : s_(s) {}
    bool text(std::string& out) {
        size_t colon = s_.find(':', pos_);
        if (colon == std::string_view::npos || colon == pos_ || colon - pos_ > 10) return false;
        size_t n = 0;
        for (size_t i = pos_; i < colon; ++i) {
            if (s_[i] < '0' || s_[i] > '9') return false;
            n = n * 10 + static_cast<size_t>(s_[i] - '0');
        }
        if (colon + 1 + n > s_.size()) return false;
        out.assign(s_.substr(colon + 1, n));
        pos_ = colon + 1 + n;
        return true;
    }
    bool number(long long& v) {
        std::string t;
        if (!text(t) || t.empty() || t.size() > 18) return false;
        v = std::strtoll(t.c_str(), nullptr, 10);
        return true;
    }
    size_t pos() const { return pos_; }

private:
    std::string_view s_;
    size_t pos_ = 0;
};

std::string encodeOutcome(size_t index, const Outcome& o) {
    std::string body;
    putNumber(body, static_cast<long long>(index));
    putNumber(body, o.kind);
    putNumber(body, o.error);
    putNumber(body, o.answersCut);
    putNumber(body, o.outputCut);
    putField(body, o.output);
    putNumber(body, static_cast<long long>(o.answers.size()));
    for (const std::string& a : o.answers) putField(body, a);
    std::string rec = "T";
    putField(rec, body);
    return rec;
}

bool decodeOutcome(std::string_view body, size_t& index, Outcome& o) {
    Fields f(body);
    long long i, kind, error, acut, ocut, n;
    if (!f.number(i) || !f.number(kind) || !f.number(error) || !f.number(acut) || !f.number(ocut) ||
        !f.text(o.output) || !f.number(n))
        return false;
    if (kind < 0 || kind > Outcome::Crash || n < 0 || n > static_cast<long long>(kMaxAnswers)) return false;
    index = static_cast<size_t>(i);
    o.kind = static_cast<Outcome::Kind>(kind);
    o.error = static_cast<int>(error);
    o.answersCut = acut != 0;
    o.outputCut = ocut != 0;
    o.answers.resize(static_cast<size_t>(n));
    for (std::string& a : o.answers)
        if (!f.text(a)) return false;
    return true;
}

std::string encodeLoad(const LoadFault& l) {
    std::string body;
    putNumber(body, l.failed);
    putNumber(body, l.error);
    putNumber(body, l.line);
    putNumber(body, l.kind);
    putField(body, l.lineText);
    std::string rec = "L";
    putField(rec, body);
    return rec;
}

bool decodeLoad(std::string_view body, LoadFault& l) {
    Fields f(body);
    long long failed, error, line, kind;
    if (!f.number(failed) || !f.number(error) || !f.number(line) || !f.number(kind) ||
        !f.text(l.lineText) || kind < 0 || kind > Outcome::Crash)
        return false;
    l.failed = failed != 0;
    l.error = static_cast<int>(error);
    l.line = static_cast<int>(line);
    l.kind = static_cast<Outcome::Kind>(kind);
    return true;
}

bool writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// ---- the child --------------------------------------------------------------------------------

// The interpreter's stack in the child: as deep as the environment's, so that a program
// recurses as far in a check as in a run.
constexpr size_t kChildStack = size_t(256) << 20;
// The heap a program may fill before error 111.
constexpr size_t kChildHeap = size_t(128) << 20;

struct ChildJob {
    const std::vector<std::string>* program;
    const Exercise* ex;
    const std::vector<bool>* wanted;
    size_t from;
    int fd;
    WorkFolder* folder;
};

// The address space the process has mapped, from /proc/self/statm (its first field, in
// pages); 0 when it cannot be told.
[[maybe_unused]] rlim_t addressSpaceInUse() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long pages = 0;
    const bool ok = std::fscanf(f, "%lu", &pages) == 1;
    std::fclose(f);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return ok && pageSize > 0 ? static_cast<rlim_t>(pages) * static_cast<rlim_t>(pageSize) : 0;
}

void* childThread(void* arg) {
    auto* job = static_cast<ChildJob*>(arg);
    RunSettings settings;
    settings.fileFolder = job->folder->path();
    settings.heapBytes = kChildHeap;
    const int seconds = job->ex->seconds;
    settings.prepare = [job, seconds] {
        alarm(static_cast<unsigned>(seconds));  // the wall clock of this run
        return job->folder->refill();
    };
    LoadFault load;
    runTests(*job->program, *job->ex, *job->wanted, settings, job->from, load,
             [job](size_t i, const Outcome& o) { writeAll(job->fd, encodeOutcome(i, o)); },
             [job](const LoadFault& l) { writeAll(job->fd, encodeLoad(l)); });
    writeAll(job->fd, "E");
    return nullptr;
}

[[noreturn]] void runChild(ChildJob job) {
    // Nothing of the check's own terminal: the child reads nothing and writes only its records.
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        if (null > STDERR_FILENO) ::close(null);
    }
    // A child of the environment inherits its handlers, which would put the terminal back
    // and keep the editor's text: a program's crash or its time running out ends the child
    // alone, as a check's child is ended.
    for (int sig : platform::endingSignals()) signal(sig, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    std::set_terminate([] { std::abort(); });
    // Processor time for every remaining test, and a second more.
    size_t left = 0;
    for (size_t i = job.from; i < job.ex->tests.size(); ++i) left += (*job.wanted)[i];
    rlimit cpu{};
    cpu.rlim_cur = static_cast<rlim_t>(job.ex->seconds) * (left + 1) + 1;
    cpu.rlim_max = cpu.rlim_cur + 1;
    setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__has_feature)
#define KORVENTA_LIMIT_ADDRESS_SPACE 1
#elif defined(__has_feature)
#if !__has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define KORVENTA_LIMIT_ADDRESS_SPACE 1
#endif
#endif
#ifdef KORVENTA_LIMIT_ADDRESS_SPACE
    // The memory a child may take beyond its stack: the interpreter's heap and its tables.
    constexpr rlim_t kChildMemory = rlim_t(1) << 30;
    // The sanitizers' shadow memory takes far more address space than any limit allows. The
    // limit is over what the child has from its parent already (the environment's own stacks
    // and libraries), so that a check from the environment allows a program what the command
    // line allows it.
    rlimit as{};
    as.rlim_cur = as.rlim_max = addressSpaceInUse() + kChildMemory + kChildStack;
    setrlimit(RLIMIT_AS, &as);
#endif
    rlimit core{};
    setrlimit(RLIMIT_CORE, &core);
    rlimit files{};
    files.rlim_cur = files.rlim_max = 64;
    setrlimit(RLIMIT_NOFILE, &files);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kChildStack);
    pthread_t thread;
    if (pthread_create(&thread, &attr, childThread, &job) != 0) _exit(3);
    pthread_join(thread, nullptr);
    _exit(0);
}

// ---- the parent -------------------------------------------------------------------------------

// How often a child's wait asks whether the check is abandoned.
constexpr int kAbandonPollMs = 50;

struct ChildEnd {
    bool clean = false;     // the child sent its end
    bool timedOut = false;  // killed by the parent's watch
    int status = 0;
};

std::string signalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGKILL: return "SIGKILL";
    default: return "signal " + std::to_string(sig);
    }
}

}  // namespace

IsolatedRun runIsolated(const std::vector<std::string>& program, const Exercise& ex,
                        const std::vector<bool>& wanted, const AbandonCheck& abandon,
                        const std::atomic<uint32_t>*) {
    IsolatedRun run;
    run.outcomes.resize(ex.tests.size());
    std::vector<bool> got(ex.tests.size(), false);
    WorkFolder folder(ex);
    if (ex.files != FileAccess::None && folder.path().empty()) {
        run.load.failed = true;
        run.load.kind = Outcome::Crash;
        return run;
    }
    size_t from = 0;
    bool loadKnown = false;
    while (from <= ex.tests.size()) {
        int fds[2];
        if (::pipe(fds) != 0) {
            run.load.failed = true;
            run.load.kind = Outcome::Crash;
            return run;
        }
        std::fflush(nullptr);
        (void)platform::endingSignals();  // made here, not in the child
        pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            run.load.failed = true;
            run.load.kind = Outcome::Crash;
            return run;
        }
        if (pid == 0) {
            ::close(fds[0]);
            runChild(ChildJob{&program, &ex, &wanted, from, fds[1], &folder});
        }
        ::close(fds[1]);

        // Records as they come; the watch allows each run its time and a margin.
        const auto allowance = std::chrono::seconds(ex.seconds + 3);
        auto deadline = std::chrono::steady_clock::now() + allowance;
        std::string buf;
        ChildEnd end;
        for (;;) {
            // Whole records off the front of what came.
            for (;;) {
                if (buf.empty()) break;
                if (buf[0] == 'E') {
                    end.clean = true;
                    buf.erase(0, 1);
                    continue;
                }
                Fields f(std::string_view(buf).substr(1));
                std::string body;
                if (!f.text(body)) break;
                if (buf[0] == 'T') {
                    size_t index;
                    Outcome o;
                    if (decodeOutcome(body, index, o) && index < run.outcomes.size()) {
                        run.outcomes[index] = o;
                        got[index] = true;
                        from = index + 1;
                    }
                } else if (buf[0] == 'L') {
                    decodeLoad(body, run.load);
                    loadKnown = true;
                }
                buf.erase(0, 1 + f.pos());
                deadline = std::chrono::steady_clock::now() + allowance;
            }
            if (abandon && abandon()) {
                ::kill(pid, SIGKILL);
                run.abandoned = true;
                break;
            }
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                ::kill(pid, SIGKILL);
                end.timedOut = true;
                break;
            }
            pollfd p{fds[0], POLLIN, 0};
            int wait = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
            if (abandon) wait = std::min(wait, kAbandonPollMs);
            int r = ::poll(&p, 1, wait);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) continue;
            char chunk[65536];
            ssize_t n = ::read(fds[0], chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            buf.append(chunk, static_cast<size_t>(n));
            if (buf.size() > (size_t(64) << 20)) {  // a child that floods its pipe is stopped
                ::kill(pid, SIGKILL);
                break;
            }
        }
        ::close(fds[0]);
        while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
        }
        if (run.abandoned) return run;
        if (end.clean && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) break;

        // The child died in a run: the load when nothing came back of it, else the next test.
        Outcome dead;
        dead.kind = Outcome::Crash;
        if (end.timedOut) {
            dead.kind = Outcome::Time;
        } else if (WIFSIGNALED(end.status)) {
            int sig = WTERMSIG(end.status);
            if (sig == SIGALRM || sig == SIGXCPU) dead.kind = Outcome::Time;
            else dead.crash = signalName(sig);
        } else if (WIFEXITED(end.status)) {
            dead.crash = "exit " + std::to_string(WEXITSTATUS(end.status));
        }
        if (!loadKnown) {
            // In the program's own text, before any test.
            run.load.failed = true;
            run.load.kind = dead.kind;
            return run;
        }
        while (from < ex.tests.size() && !wanted[from]) ++from;
        if (from >= ex.tests.size()) break;
        run.outcomes[from] = dead;
        ++from;
    }
    return run;
}

#endif

}  // namespace korventa::exercise
