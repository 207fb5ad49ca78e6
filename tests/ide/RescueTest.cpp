// The changed text kept when the program ends before the user could be asked whether to save
// it: the program itself on a pseudo-terminal, ended by each signal that ends a process; and
// the copy's own way onto the disk, beside an earlier copy and away from a folder that is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "EnvironmentFixture.h"

namespace korventa::ide {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;
using Clock = std::chrono::steady_clock;

// `korventa P.PRO` on a pty of its own, in a scratch folder that is also its home folder.
class Session {
public:
    // `fileSizeLimit`: the limit on the size of a file it writes (ulimit -f), 0 for none.
    explicit Session(bool ignoreUsr1 = false, rlim_t fileSizeLimit = 0) {
        char pattern[] = "/tmp/korventa-rescue-XXXXXX";
        if (::mkdtemp(pattern)) dir_ = pattern;
        writeBytes(dir_ + "/P.PRO", "p(1).\r\n");
        winsize ws{25, 80, 0, 0};
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            // The signals as a shell leaves them, whatever the test runner did with its own.
            for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (ignoreUsr1) ::signal(SIGUSR1, SIG_IGN);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (fileSizeLimit) {
                const rlimit size{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &size);
            }
            if (::chdir(dir_.c_str()) != 0) ::_exit(126);
            ::setenv("HOME", dir_.c_str(), 1);
            ::setenv("TERM", "xterm-256color", 1);
            ::unsetenv("KORVENTA_GRAPHICS");
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::execl(KORVENTA_BINARY, KORVENTA_BINARY, "P.PRO", nullptr);
            ::_exit(127);
        }
    }
    ~Session() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
        }
        if (master_ >= 0) ::close(master_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Takes what the program has written so far; true once it has ended (status then holds).
    bool pump() {
        char buf[4096];
        pollfd p{master_, POLLIN, 0};
        while (master_ >= 0 && ::poll(&p, 1, 0) > 0) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            seen_.append(buf, static_cast<size_t>(n));
        }
        if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_;
    }
    bool shows(const std::string& utf8, size_t from = 0) const {
        return seen_.find(utf8, from) != std::string::npos;
    }
    void type(const std::string& bytes) {
        typedAt_ = seen_.size();
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    size_t typedAt() const { return typedAt_; }

    bool started() const { return pid_ > 0 && !dir_.empty(); }
    pid_t pid() const { return pid_; }
    int status() const { return status_; }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = 0;
    bool ended_ = false;
    std::string seen_;
    size_t typedAt_ = 0;
};

// Pumps every session until `done` holds for each, or the time is up (a hang check far above
// what the program needs).
template <typename Done>
bool until(std::vector<std::unique_ptr<Session>>& sessions, Done done, int seconds = 20) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        bool all = true;
        for (auto& s : sessions) {
            s->pump();
            all = all && done(*s);
        }
        if (all) return true;
        if (Clock::now() > end) return false;
        ::usleep(20000);
    }
}

TEST(RescueSignals, EverySignalThatEndsTheProgramKeepsTheChangedText) {
    // Those a user meets (ulimit -t sends SIGXCPU), the timers, the user signals, a broken
    // pipe, a real-time signal; and the classic ones. (A full file size limit, SIGXFSZ, is
    // a failed write to the program, not its end.)
    const int signals[] = {SIGXCPU,   SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE,
                           SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGRTMIN + 3,
                           SIGTERM,   SIGHUP,  SIGQUIT, SIGINT,  SIGABRT, SIGSEGV};
    std::vector<std::unique_ptr<Session>> sessions;
    for (size_t i = 0; i < std::size(signals); ++i) sessions.push_back(std::make_unique<Session>());
    // A signal ignored when the program started ends nothing: the program carries on.
    sessions.push_back(std::make_unique<Session>(true));
    for (auto& s : sessions) ASSERT_TRUE(s->started());

    // The editor is up on the file; a letter typed before the line changes the text.
    ASSERT_TRUE(until(sessions, [](Session& s) { return s.shows("Редактируется: P.PRO"); }));
    for (auto& s : sessions) s->type("Ж");
    ASSERT_TRUE(until(sessions, [](Session& s) { return s.shows("Ж", s.typedAt()); }));

    for (size_t i = 0; i < std::size(signals); ++i) ::kill(sessions[i]->pid(), signals[i]);
    Session& ignoring = *sessions.back();
    ::kill(ignoring.pid(), SIGUSR1);
    ::kill(ignoring.pid(), SIGXFSZ);
    ASSERT_TRUE(until(sessions, [&](Session& s) { return &s == &ignoring || s.pump(); }));
    EXPECT_FALSE(ignoring.pump()) << "an ignored SIGUSR1 or SIGXFSZ ended the program";
    EXPECT_FALSE(fs::exists(ignoring.file("P.PRO.save")));
    ::kill(ignoring.pid(), SIGTERM);
    ASSERT_TRUE(until(sessions, [](Session& s) { return s.pump(); }));

    const std::string kept = "\x86p(1).\r\n";  // Ж in code page 866
    for (size_t i = 0; i < sessions.size(); ++i) {
        const Session& s = *sessions[i];
        const int sig = i < std::size(signals) ? signals[i] : SIGTERM;
        SCOPED_TRACE(std::string("signal ") + std::to_string(sig) + " " + strsignal(sig));
        EXPECT_TRUE(WIFSIGNALED(s.status()) && WTERMSIG(s.status()) == sig) << s.status();
        EXPECT_EQ(readBytes(s.file("P.PRO.save")), kept);
        EXPECT_EQ(readBytes(s.file("P.PRO")), "p(1).\r\n");
        EXPECT_TRUE(s.shows("korventa: изменённый текст программы записан в P.PRO.save"));
    }
}

TEST(RescueSignals, ASaveBeyondTheFileSizeLimitIsADiskErrorAndTheTextStays) {
    Session s(false, 4);
    ASSERT_TRUE(s.started());
    auto wait = [&s](const std::string& text, size_t from = 0) {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (!s.pump() && !s.shows(text, from) && Clock::now() < end) ::usleep(20000);
        return s.shows(text, from);
    };
    ASSERT_TRUE(wait("Редактируется: P.PRO"));
    s.type("Ж");
    ASSERT_TRUE(wait("Ж", s.typedAt()));
    s.type("\x1bOQ");  // F2
    EXPECT_TRUE(wait("Ошибка на диске", s.typedAt()));
    EXPECT_FALSE(s.pump()) << "the save ended the program: " << s.status();
    EXPECT_EQ(readBytes(s.file("P.PRO")), "p(1).\r\n");
    // No half-written file is left beside the program.
    for (const auto& e : fs::directory_iterator(fs::path(s.file("P.PRO")).parent_path()))
        EXPECT_TRUE(e.path().filename() == "P.PRO") << e.path();
}

// ---- the copy's way onto the disk --------------------------------------------------------------

// An environment variable set for one test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

// What the program writes on standard error while `f` runs (through a pipe: a file size
// limit binds no pipe).
template <typename F>
std::string standardError(F f) {
    std::fflush(stderr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    f();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(pipeFds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    return text;
}

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

using RescueTest = test::EnvironmentTest;

TEST_F(RescueTest, AnEarlierCopyStaysWholeWhenTheNewOneCannotBe) {
    const ScopedVariable home("HOME", (dir.path() / "home").string());
    const ScopedVariable tmp("TMPDIR", (dir.path() / "tmp").string());
    fs::create_directory("home");
    fs::create_directory("tmp");
    writeBytes("X.PRO", "x(1).\r\n");
    writeBytes("X.PRO.save", "earlier copy\r\n");
    start("x.pro", "y");
    // A file size limit below the text: every copy fails part way, as on a full disk.
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string said = standardError([] { rescue::onAbnormalExit(SIGTERM); });
    std::string path;
    const bool kept = rescue::saveIfModified(path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(said, "korventa: изменённый текст программы не удалось записать в X.PRO.save\n");
    EXPECT_FALSE(kept);
    EXPECT_EQ(path, "X.PRO.save");
    EXPECT_EQ(readBytes("X.PRO.save"), "earlier copy\r\n");
    EXPECT_EQ(readBytes("X.PRO"), "x(1).\r\n");
    // Nothing half-written is left anywhere.
    EXPECT_EQ(entries("."), (std::set<std::string>{"X.PRO", "X.PRO.save", "home", "tmp"}));
    EXPECT_TRUE(fs::is_empty("home"));
    EXPECT_TRUE(fs::is_empty("tmp"));

    // With room again, the new copy replaces the earlier one.
    EXPECT_TRUE(rescue::saveIfModified(path));
    EXPECT_EQ(readBytes("X.PRO.save"), "yx(1).\r\n");
    EXPECT_EQ(entries("."), (std::set<std::string>{"X.PRO", "X.PRO.save", "home", "tmp"}));
}

TEST_F(RescueTest, AFolderThatCannotBeWrittenSendsTheCopyHomeThenToTheTemporaryFolder) {
    const std::string homeDir = (dir.path() / "home").string();
    const std::string tmpDir = (dir.path() / "tmp").string();
    const ScopedVariable home("HOME", homeDir);
    const ScopedVariable tmp("TMPDIR", tmpDir);
    fs::create_directory("home");
    fs::create_directory("tmp");
    fs::create_directory("work");
    writeBytes("work/P.PRO", "p(1).\r\n");
    start("work/p.pro", "x");
    fs::remove_all("work");  // the program's folder is gone

    const std::string said = standardError([] { rescue::onAbnormalExit(SIGHUP); });
    EXPECT_EQ(said, "korventa: изменённый текст программы записан в " + homeDir + "/P.PRO.save\n");
    EXPECT_EQ(readBytes(homeDir + "/P.PRO.save"), "xp(1).\r\n");

    fs::remove_all("home");
    std::string path;
    EXPECT_TRUE(rescue::saveIfModified(path));
    EXPECT_EQ(path, tmpDir + "/P.PRO.save");
    EXPECT_EQ(readBytes(path), "xp(1).\r\n");
    // A shared folder: the copy is the user's alone.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));

    fs::remove_all("tmp");
    EXPECT_FALSE(rescue::saveIfModified(path));
    EXPECT_EQ(path, "work/P.PRO.save");
}


// The copy an end kept is offered at the next start while it is newer than its file: Открыть
// gives its text under the file's own name, changed, so that F2 puts it into the file and the
// copy goes; Не сейчас leaves both; Удалить removes the copy. A copy older than the file is
// stale and not offered.
class KeptCopyTest : public test::EnvironmentTest {
protected:
    KeptCopyTest()
        : home_("HOME", (dir.path() / "home").string()), tmp_("TMPDIR", (dir.path() / "tmp").string()) {
        fs::create_directory("home");
        fs::create_directory("tmp");
        env->offerKeptCopy = true;
    }
    // The file, and its copy made an hour later.
    void fileWithCopy(const std::string& copy) {
        writeBytes("FILE.PRO", "old(1).\r\n");
        writeBytes(copy, "new(1).\r\n");
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time("FILE.PRO", now - std::chrono::hours(2));
        fs::last_write_time(copy, now - std::chrono::hours(1));
    }
    ScopedVariable home_, tmp_;
};

TEST_F(KeptCopyTest, OpenedUnderTheFilesNameThenSavedAndRemoved) {
    fileWithCopy("FILE.PRO.save");
    start("file.pro", "О");
    EXPECT_TRUE(shown("Сохранён изменённый текст: " + (dir.path() / "FILE.PRO.save").string()));
    EXPECT_TRUE(shown("Открыть    Не сейчас    Удалить"));
    EXPECT_EQ(line(0), "new(1).");
    EXPECT_EQ(env->editor.fileName, "FILE.PRO");
    EXPECT_TRUE(env->editor.modified);
    resume("<F2>");
    EXPECT_EQ(readBytes("FILE.PRO"), "new(1).\r\n");
    EXPECT_EQ(entries("."), (std::set<std::string>{"FILE.PRO", "home", "tmp"}));
}

TEST_F(KeptCopyTest, NotNowKeepsItDeleteRemovesItAStaleOneIsNotOffered) {
    fileWithCopy("FILE.PRO.save");
    start("file.pro", "Н");
    EXPECT_EQ(line(0), "old(1).");
    EXPECT_FALSE(env->editor.modified);
    EXPECT_TRUE(fs::exists("FILE.PRO.save"));

    freshEnvironment();
    env->offerKeptCopy = true;
    seen.clear();
    start("file.pro", "У");
    EXPECT_TRUE(shown("Сохранён изменённый текст"));
    EXPECT_EQ(line(0), "old(1).");
    EXPECT_FALSE(fs::exists("FILE.PRO.save"));

    // Older than the file: the file was saved since the copy was made.
    fileWithCopy("FILE.PRO.save");
    fs::last_write_time("FILE.PRO", fs::file_time_type::clock::now());
    freshEnvironment();
    env->offerKeptCopy = true;
    seen.clear();
    start("file.pro", "x");
    EXPECT_FALSE(shown("Сохранён изменённый текст"));
    EXPECT_EQ(line(0), "xold(1).");
}

// The copy that went to the home folder, because the program's folder took none, is found
// there too; in the shared temporary folder only a plain file, never a link to one.
TEST_F(KeptCopyTest, FoundWhereverTheEndWroteIt) {
    fileWithCopy("home/FILE.PRO.save");
    start("file.pro", "О");
    EXPECT_TRUE(shown("Сохранён изменённый текст: " + (dir.path() / "home/FILE.PRO.save").string()));
    EXPECT_EQ(line(0), "new(1).");

    fs::remove("home/FILE.PRO.save");
    fileWithCopy("elsewhere.txt");
    fs::create_symlink(dir.path() / "elsewhere.txt", "tmp/FILE.PRO.save");
    freshEnvironment();
    env->offerKeptCopy = true;
    seen.clear();
    start("file.pro", "x");
    EXPECT_FALSE(shown("Сохранён изменённый текст"));
}

TEST_F(RescueTest, ANameTakenInTheTemporaryFolderGivesTheCopyAFreshOne) {
    const std::string tmpDir = (dir.path() / "tmp").string();
    const ScopedVariable home("HOME", (dir.path() / "nohome").string());
    const ScopedVariable tmp("TMPDIR", tmpDir);
    fs::create_directory("work");
    writeBytes("work/S.PRO", "s(1).\r\n");
    start("work/s.pro", "x");
    fs::remove_all("work");
    // Someone else holds the copy's name, and the name it is first written under: neither can
    // be replaced (a folder of that name stands for a file of another user in a shared one).
    fs::create_directories(tmpDir + "/S.PRO.save");
    fs::create_directories(tmpDir + "/.S.PRO.save." + std::to_string(::getpid()) + "/x");
    writeBytes(tmpDir + "/S.PRO.save-1", "another user's\r\n");

    const std::string said = standardError([] { rescue::onAbnormalExit(SIGHUP); });
    EXPECT_EQ(said, "korventa: изменённый текст программы записан в " + tmpDir + "/S.PRO.save-2\n");
    EXPECT_EQ(readBytes(tmpDir + "/S.PRO.save-2"), "xs(1).\r\n");
    EXPECT_EQ(readBytes(tmpDir + "/S.PRO.save-1"), "another user's\r\n");
    // A later copy takes the next fresh name, and the earlier one goes once it is whole.
    std::string path;
    EXPECT_TRUE(rescue::saveIfModified(path));
    EXPECT_EQ(path, tmpDir + "/S.PRO.save-3");
    EXPECT_EQ(readBytes(path), "xs(1).\r\n");
    EXPECT_FALSE(fs::exists(tmpDir + "/S.PRO.save-2"));
    EXPECT_EQ(entries(tmpDir).size(), 4u);
}

}  // namespace
}  // namespace korventa::ide
