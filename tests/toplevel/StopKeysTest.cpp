// F10 and Ctrl-C typed on a real terminal reach a computation that never ends by itself: the
// run is started on a pseudo-terminal, the keys are typed while it works, and it must end.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// The same with the keys on a pipe, as scripts give them: the query is sent, and the key only
// once the computation is under way, so that it can be seen only by the polls. The query reads
// a file that never ends a line, which takes no more memory the longer it runs.
bool pipedKeyEndsLoop(const std::string& key, std::string& output) {
    std::string program = writeProgram();
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(in[1]);
        close(out[0]);
        execl(KORVENTA_BINARY, KORVENTA_BINARY, "--run", program.c_str(), nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (pid < 0) return false;
    const char query[] = "?- consult('/dev/./zero').\n";
    bool sent = write(in[1], query, sizeof query - 1) > 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sent = sent && write(in[1], key.data(), key.size()) > 0;
    // The pipe stays open: the end of the keys would be an F10 of its own.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    bool ended = false;
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n > 0) output.append(buf, static_cast<size_t>(n));
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(in[1]);
    close(out[0]);
    return sent && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(StopKeys, F10AndCtrlCOnAPipeEndAnEndlessQuery) {
    for (const std::string& key : {std::string("\x1b[21~"), std::string("\x03")}) {
        std::string output;
        EXPECT_TRUE(pipedKeyEndsLoop(key, output)) << "key " << (key.size() > 1 ? "F10" : "Ctrl-C");
        // Stopped in the computation: neither an answer nor an error report came.
        EXPECT_EQ(output.find("\xd0\x9e\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0"),  // Ошибка
                  std::string::npos)
            << output;
    }
}

}  // namespace
