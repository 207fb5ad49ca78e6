// The command line as a shell meets it: the program itself is started with arguments, and its
// exit status and what it writes on standard output and standard error are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status = -1;
    long peakKilobytes = 0;  // the program's largest resident memory
    std::string out, err;
};

// Runs the program with `args`, standard input empty; waits for its end. `noDesktop`: as on a
// machine without one. `setUp` runs in the child just before the program starts.
Outcome run(const std::vector<std::string>& args, bool noDesktop = false,
            const std::function<void()>& setUp = {}) {
    Outcome o;
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return o;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::signal(SIGXFSZ, SIG_DFL);
        if (noDesktop) {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
        }
        if (setUp) setUp();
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
    // A program that does not end is a fault of its own: it is ended so that the test can say so.
    if (open > 0) ::kill(pid, SIGKILL);
    rusage usage{};
    ::wait4(pid, &o.status, 0, &usage);
    o.peakKilobytes = usage.ru_maxrss;
    return o;
}

// A scratch folder with files of CP866 text, removed with everything in it.
struct Folder {
    Folder() {
        char pattern[] = "/tmp/korventa-cli-XXXXXX";
        if (::mkdtemp(pattern)) path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name, const std::string& text = {}) const {
        const std::string p = path + "/" + name;
        if (!text.empty()) std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string path;
};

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

TEST(CommandLine, AClosedStandardInputIsAnEndedOne) {
    const Folder dir;
    const std::string program = dir.file("P.PRO", "?- write(hello), nl.\r\n");
    const Outcome o = run({"--run", program}, false, [] { ::close(STDIN_FILENO); });
    EXPECT_EQ(exitCode(o), 0) << o.err;
    EXPECT_NE(o.out.find("hello"), std::string::npos);
    EXPECT_NE(o.out.find("?-"), std::string::npos);
}

TEST(CommandLine, TheMemoryBudgetIsRefusedBeyondItsLimit) {
    const Folder dir;
    const std::string program = dir.file("P.PRO", "?- write(hello), nl.\r\n");
    // 2^44 and 2^44 + 16 megabytes wrapped to a budget of 2 and of 16 megabytes.
    for (const char* value : {"17592186044416", "17592186044432", "1025"}) {
        SCOPED_TRACE(value);
        const Outcome o = run({"--run", program, std::string("--memory=") + value, "--memory-model=large"});
        EXPECT_EQ(exitCode(o), 2);
        EXPECT_EQ(o.err, std::string("korventa: --memory=") + value + ": the budget is at most 1024 MB\n");
        EXPECT_EQ(o.out, "");
    }
    const Outcome most = run({"--run", program, "--memory=1024"});
    EXPECT_EQ(exitCode(most), 0);
    EXPECT_NE(most.out.find("hello"), std::string::npos);
    EXPECT_NE(run({"--help"}).out.find("MB: 1 to 1024"), std::string::npos);
}

TEST(CommandLine, AFileSizeLimitIsAFailedWriteNotTheEndOfTheRun) {
    const Folder dir;
    // Past the limit in the middle of the program's output: the error of a disk that is full.
    const std::string program =
        dir.file("P.PRO", "?- tell('OUT.TXT'), write(abcdefghijklmnopqrstuvwxyz), told.\r\n");
    const std::string folder = dir.path;
    const Outcome o = run({"--run", program}, false, [&folder] {
        const rlimit small{8, 8};
        ::setrlimit(RLIMIT_FSIZE, &small);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
    });
    EXPECT_TRUE(WIFEXITED(o.status)) << "ended by signal " << WTERMSIG(o.status);
    EXPECT_EQ(exitCode(o), 0);
    EXPECT_NE(o.out.find("110"), std::string::npos) << o.out;
}

TEST(CommandLine, NoFileOfTheRunWaitsForAReaderOfAFifo) {
    const Folder dir;
    const std::string fifo = dir.file("OUT.PRO");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // tell: refused (error 110) before the question whether to erase it.
    const std::string program = dir.file("T.PRO", "?- tell('OUT.PRO'), write(x), told.\r\n");
    const std::string folder = dir.path;
    const Outcome told = run({"--run", program}, false, [&folder] {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
    });
    EXPECT_EQ(exitCode(told), 0);
    EXPECT_NE(told.out.find("110"), std::string::npos) << told.out;
    // The picture of a run: "?- ГРАФИКА, ТЕКСТ." in code page 866.
    const std::string picture = dir.file("G.PRO", "?- \x83\x90\x80\x94\x88\x8A\x80, \x92\x85\x8A\x91\x92.\r\n");
    const Outcome png = run({"--run", picture, "--graphics-png=" + fifo}, true);
    EXPECT_EQ(exitCode(png), 0);
    EXPECT_NE(png.err.find(fifo + ": not a regular file"), std::string::npos) << png.err;
    struct stat st;
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(CommandLine, ThePrinterFileIsNeverReachedThroughALink) {
    const Folder dir;
    const std::string victim = dir.file("victim", "theirs\n");
    ASSERT_EQ(::symlink(victim.c_str(), (dir.path + "/LST.TXT").c_str()), 0);
    const std::string program = dir.file("P.PRO", "?- tell('LST:'), write(printed), told.\r\n");
    const std::string folder = dir.path;
    const Outcome o = run({"--run", program}, false, [&folder] {
        ::setenv("PATH", "/nonexistent", 1);  // no print spooler: the printout goes to LST.TXT
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
    });
    EXPECT_EQ(exitCode(o), 0);
    EXPECT_NE(o.out.find("110"), std::string::npos) << o.out;
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs\n");
}

TEST(CommandLine, ControlCharactersReachATerminalAsTheScreenShowsThem) {
    const Folder dir;
    // ESC ] 0 ; TITLE BEL would set the terminal's title; through quoted atoms too.
    const std::string program = dir.file(
        "P.PRO", "?- put(27), write(']0;TITLE'), put(7), write('\x1b[8m'), put(9), nl.\r\n");
    // To a pipe, the bytes as written.
    const Outcome piped = run({"--run", program});
    EXPECT_NE(piped.out.find("\x1b]0;TITLE\a\x1b[8m\t\n"), std::string::npos) << piped.out;
    // To a terminal: ESC as ←, TAB as ○, the bell as itself.
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ::execl(KORVENTA_BINARY, KORVENTA_BINARY, "--run", program.c_str(), nullptr);
        ::_exit(127);
    }
    std::string shown;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        shown.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_NE(shown.find("←]0;TITLE\a←[8m○"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
}

TEST(CommandLine, TheAtomsOfARunAreChargedToItsBudget) {
    // Every name of four small letters, made with name/2 in a failure loop: 457 K atoms, far
    // more than 16 MB can hold with their records and their index.
    const Folder dir;
    std::string text;
    for (int c = 'a'; c <= 'z'; ++c) text += "l(" + std::to_string(c) + ").\r\n";
    text += "go :- l(_A), l(_B), l(_C), l(_D), name(_X, [_A,_B,_C,_D]), fail.\r\n?- go.\r\n";
    const std::string program = dir.file("A.PRO", text);
    const Outcome o = run({"--run", program, "--memory=16", "--memory-model=large"});
    EXPECT_EQ(exitCode(o), 0);
    EXPECT_NE(o.out.find("111"), std::string::npos) << o.out;
    // The budget and the program's own fixed part (its code, tables and screen: some 10 MB).
    // The address sanitizer's shadow memory is no part of the program's.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(o.peakKilobytes, (16 + 16) * 1024L);
#endif
}

}  // namespace
