// F10 and Ctrl-C typed on a real terminal reach a computation that never ends by itself: the
// run is started on a pseudo-terminal, the keys are typed while it works, and it must end.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string writeProgram() {
    char dir[] = "/tmp/korventa-stopkeys-XXXXXX";
    if (!mkdtemp(dir)) return {};
    std::string path = std::string(dir) + "/LOOP.PRO";
    std::ofstream(path, std::ios::binary)
        << "loop :- _L = [a | _L], _M = [a | _M], _L = _M.\r\n";
    return path;
}

// Runs `korventa --run` on the program, types the query, then the key; true when the run
// ended within the time allowed (a hang check: far above the expected reaction time).
bool keyEndsLoop(const std::string& key, int& status) {
    std::string program = writeProgram();
    int master = -1;
    winsize ws{25, 80, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        execl(KORVENTA_BINARY, KORVENTA_BINARY, "--run", program.c_str(), nullptr);
        _exit(127);
    }
    if (pid < 0) return false;
    auto drain = [&](int ms) {
        char buf[4096];
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) > 0 && read(master, buf, sizeof buf) <= 0) break;
        }
    };
    drain(200);
    const char query[] = "?- loop.\r";
    if (write(master, query, sizeof query - 1) < 0) return false;
    drain(300);  // the unification is under way
    if (write(master, key.data(), key.size()) < 0) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        drain(20);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            close(master);
            return true;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(master);
    return false;
}

TEST(StopKeys, F10AndCtrlCEndAnEndlessUnification) {
    for (const std::string& key : {std::string("\x1b[21~"), std::string("\x03")}) {
        int status = 0;
        EXPECT_TRUE(keyEndsLoop(key, status)) << "key " << (key.size() > 1 ? "F10" : "Ctrl-C");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// A signal that ends the run while it computes gives the terminal back as it found it: line
// editing, echo and the signal keys on again.
TEST(StopKeys, AnEndingSignalGivesTheTerminalBack) {
    const std::string program = writeProgram();
    for (int sig : {SIGXCPU, SIGUSR1, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        int master = -1;
        winsize ws{25, 80, 0, 0};
        const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid == 0) {
            for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            execl(KORVENTA_BINARY, KORVENTA_BINARY, "--run", program.c_str(), nullptr);
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Raw mode is on once the prompt is there; the query then keeps the run busy.
        std::string seen;
        char buf[4096];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (seen.find("?-") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                const ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) break;
                seen.append(buf, static_cast<size_t>(n));
            }
        }
        termios t{};
        ASSERT_EQ(tcgetattr(master, &t), 0);
        EXPECT_FALSE(t.c_lflag & ICANON) << "the run is not in raw mode";
        const char query[] = "loop.\r";
        ASSERT_EQ(write(master, query, sizeof query - 1), static_cast<ssize_t>(sizeof query - 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        ASSERT_EQ(tcgetattr(master, &t), 0);
        EXPECT_TRUE((t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG));
        close(master);
    }
}

}  // namespace
