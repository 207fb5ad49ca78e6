// F10 and Ctrl-C sent on standard input reach a query that never ends by itself. The query
// tries 10^12 combinations of facts, which takes no more memory the longer it runs.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Runs `korventa --run` with its keys on a pipe, as scripts give them: the query is sent, and
// the key only once the computation is under way, so that it can be seen only by the polls.
// True when the run ended within the time allowed (a hang check) with exit status 0.
bool pipedKeyEndsQuery(const std::string& key, std::string& output) {
    char dir[] = "/tmp/korventa-piped-XXXXXX";
    if (!mkdtemp(dir)) return false;
    std::string program = std::string(dir) + "/ENDLESS.PRO";
    std::ofstream(program, std::ios::binary)
        << "n(0). n(1). n(2). n(3). n(4). n(5). n(6). n(7). n(8). n(9).\r\n"
           "endless :- n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), n(_), fail.\r\n";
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
    const char query[] = "?- endless.\n";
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

TEST(PipedStopKeys, F10AndCtrlCEndAnEndlessQuery) {
    for (const std::string& key : {std::string("\x1b[21~"), std::string("\x03")}) {
        std::string output;
        EXPECT_TRUE(pipedKeyEndsQuery(key, output)) << "key " << (key.size() > 1 ? "F10" : "Ctrl-C");
        // Stopped in the computation: neither an answer nor an error report came.
        EXPECT_EQ(output.find("\xd0\x9e\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0"),  // Ошибка
                  std::string::npos)
            << output;
    }
}

}  // namespace
