// `korventa --run` on program files that never end: a device, a pipe without a writer. The run
// reads what fits a program text, says on standard error that the text was cut, and goes on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

struct Outcome {
    bool ended = false;  // within the time allowed: a hang check, far above the real time
    int status = 0;
    std::string err;
};

Outcome runOn(const std::string& path) {
    int errPipe[2];
    if (pipe(errPipe) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        // Should the reading run away, it fails here instead of taking the machine's memory.
        const rlimit room{rlim_t(4) << 30, rlim_t(4) << 30};
        setrlimit(RLIMIT_AS, &room);
#endif
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(errPipe[0]);
        execl(KORVENTA_BINARY, KORVENTA_BINARY, "--run", path.c_str(), nullptr);
        _exit(127);
    }
    close(errPipe[1]);
    Outcome out;
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        ssize_t n;
        while ((n = read(errPipe[0], buf, sizeof buf)) > 0) out.err.append(buf, static_cast<size_t>(n));
        if (waitpid(pid, &out.status, WNOHANG) == pid) {
            out.ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!out.ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &out.status, 0);
    }
    close(errPipe[0]);
    return out;
}

TEST(RunFile, AFileThatNeverEndsIsReadToTheBoundOfAProgramText) {
    const Outcome o = runOn("/dev/zero");
    ASSERT_TRUE(o.ended);
    EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << o.err;
    EXPECT_NE(o.err.find("/dev/zero: the text was cut"), std::string::npos) << o.err;
}

TEST(RunFile, APipeWithoutAWriterReadsAsEmpty) {
    char dir[] = "/tmp/korventa-runfile-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/P.PRO";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Outcome o = runOn(fifo);
    // Without the mend the run waited in open for ever: end the waiting open to clean up.
    if (!o.ended) close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE(o.ended);
    EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << o.err;
    unlink(fifo.c_str());
    rmdir(dir);
}

}  // namespace
