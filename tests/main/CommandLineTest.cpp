// The command line as a shell meets it: the program itself is started with arguments, and its
// exit status and what it writes on standard output and standard error are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the program with `args`, standard input empty; waits for its end. `noDesktop`: as on a
// machine without one.
Outcome run(const std::vector<std::string>& args, bool noDesktop = false) {
    Outcome o;
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return o;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (noDesktop) {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
        }
        std::vector<char*> argv{const_cast<char*>(KORVENTA_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KORVENTA_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&o.out, &o.err};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, 10000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    ::waitpid(pid, &o.status, 0);
    return o;
}

int exitCode(const Outcome& o) { return WIFEXITED(o.status) ? WEXITSTATUS(o.status) : -1; }

TEST(CommandLine, ASecondFileNameIsNamedAsSuch) {
    const struct {
        std::vector<std::string> args;
        const char* extra;
    } cases[] = {
        {{"a.pro", "b.pro"}, "b.pro"},
        {{"--run", "a.pro", "b.pro"}, "b.pro"},
        {{"b.pro", "--run", "a.pro"}, "b.pro"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(exitCode(o), 2);
        EXPECT_EQ(o.err, std::string("korventa: extra file name ") + c.extra +
                             ": one program file at a time (see korventa --help)\n");
        EXPECT_EQ(o.out, "");
    }
    // Words that begin with "-" and are no option stay bad options, alone too: no editor opens
    // on a new file named "-h".
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--run", "a.pro", "-x"}, std::vector<std::string>{"-x"}}) {
        const Outcome bad = run(args);
        EXPECT_EQ(exitCode(bad), 2);
        EXPECT_EQ(bad.err, "korventa: bad option -x (see korventa --help)\n");
    }
}

TEST(CommandLine, HelpNamesEveryOptionOfARun) {
    const Outcome o = run({"--help"});
    EXPECT_EQ(exitCode(o), 0);
    for (const char* option : {"--run FILE", "--all", "--trace", "--markers=D", "--memory=MB",
                               "--stop-after=N", "--literal", "--graphics=KIND", "--graphics-png=FILE",
                               "--keytest", "--version"})
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
}

TEST(CommandLine, VersionIsTheOneTheBannerShows) {
    // The banner reads "-- KORVENTA v1.1 --".
    const Outcome o = run({"--version"});
    EXPECT_EQ(exitCode(o), 0);
    EXPECT_EQ(o.out, "korventa 1.1\n");
    EXPECT_EQ(std::string(KORVENTA_VERSION), "1.1");
}

TEST(CommandLine, AWindowWithoutADesktopEndsTheRunCleanly) {
    // The sanitizer build ends a run that leaks with a report and a failure status.
    char dir[] = "/tmp/korventa-cli-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string program = std::string(dir) + "/G.PRO";
    // "?- ГРАФИКА, ТЕКСТ." in code page 866.
    std::ofstream(program, std::ios::binary)
        << "?- \x83\x90\x80\x94\x88\x8A\x80, \x92\x85\x8A\x91\x92.\r\n";
    const Outcome o = run({"--run", program, "--graphics=window"}, true);
    EXPECT_EQ(exitCode(o), 0) << o.err;
    EXPECT_EQ(o.err.find("LeakSanitizer"), std::string::npos) << o.err;
    ::unlink(program.c_str());
    ::rmdir(dir);
}

}  // namespace
