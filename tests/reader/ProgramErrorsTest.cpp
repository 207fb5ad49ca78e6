#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "../support/TestInterpreter.h"

namespace korventa {
namespace {

using testing::TestInterpreter;

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// The small model's registry runs out while the program's facts are stored: one report, for
// the line where it ran out, and the editor's cursor there, whether the facts stand one a line
// or many.
TEST(ProgramErrors, TheStoreRunningOutIsReportedOnceWhereItHappened) {
    struct Layout {
        const char* name;
        int perLine;
    };
    for (const Layout& layout : {Layout{"one a line", 1}, Layout{"twelve a line", 12}}) {
        TestInterpreter t;
        t.buffer.lines.clear();
        for (int i = 0; i < 1100; i += layout.perLine) {
            std::string line;
            for (int k = i; k < i + layout.perLine && k < 1100; ++k)
                line += (line.empty() ? "f(" : " f(") + std::to_string(k) + ").";
            t.buffer.lines.push_back(line);
        }
        t.buffer.lines.push_back("% the end");
        t.in->fromEditor = true;
        t.in->runTopLevel(RunMode{});
        const std::string& out = t.sink.text;  // CP866
        EXPECT_EQ(count(out, platform::utf8ToCp866("Ошибка  311")), 1u) << layout.name << "\n" << out;
        const int32_t line = t.in->errorPlace.line;
        ASSERT_GE(line, 0) << layout.name;
        // The report shows the line the cursor goes to (what of it was still to read), and the
        // run went back to the editor from there.
        const std::string shown = platform::utf8ToCp866("в строке:\r\n");
        const size_t at = out.find(shown);
        ASSERT_NE(at, std::string::npos) << layout.name << "\n" << out;
        const size_t from = at + shown.size();
        const std::string read = out.substr(from, out.find("\r\n", from) - from);
        const std::string& whole = t.buffer.lines[line];
        EXPECT_TRUE(!read.empty() && whole.ends_with(read)) << layout.name << ": " << read << " in " << whole;
        EXPECT_EQ(out.find("?-"), std::string::npos) << layout.name;
    }
}

// The same in a consulted file: one report, which names the file and its line, and the consult
// ends there.
TEST(ProgramErrors, TheStoreRunningOutInAConsultedFileIsReportedOnce) {
    char dir[] = "/tmp/kvXXXXXX";  // a consulted name has at most 20 characters
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/F.PRO";
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 1100; ++i) out << "f(" << i << ").\r\n";
    }
    TestInterpreter t;
    t.buffer.lines = {"?- consult('" + file + "')."};
    t.in->fromEditor = true;
    t.in->runTopLevel(RunMode{});
    const std::string out = platform::cp866ToUtf8(t.sink.text);
    EXPECT_EQ(count(out, "Ошибка  311"), 1u) << out;
    const size_t at = out.find("Файл " + file + ", строка ");
    ASSERT_NE(at, std::string::npos) << out;
    const int line = std::stoi(out.substr(at + file.size() + std::string("Файл , строка ").size()));
    EXPECT_GT(line, 900);
    EXPECT_LT(line, 1099);
    EXPECT_NE(out.find("остаток файла не загружен"), std::string::npos) << out;
    unlink(file.c_str());
    rmdir(dir);
}

}  // namespace
}  // namespace korventa
