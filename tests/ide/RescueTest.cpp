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
#include <cstdlib>
#include <filesystem>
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
    explicit Session(bool ignoreUsr1 = false) {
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
    // Those a user meets (ulimit -t sends SIGXCPU, a full file size limit SIGXFSZ), the
    // timers, the user signals, a broken pipe, a real-time signal; and the classic ones.
    const int signals[] = {SIGXCPU,   SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE,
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
    ASSERT_TRUE(until(sessions, [&](Session& s) { return &s == &ignoring || s.pump(); }));
    EXPECT_FALSE(ignoring.pump()) << "an ignored SIGUSR1 ended the program";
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

}  // namespace
}  // namespace korventa::ide
