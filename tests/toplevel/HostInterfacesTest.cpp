// A run on hosts of its own: the program text from a plain table of lines, the output on a
// console that only records what it is given, the keys from a list. Nothing of the
// environment is there, and the run still answers, and consults within the text's room.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "output/Console.h"
#include "platform/Cp866.h"
#include "platform/Keyboard.h"
#include "reader/LineSource.h"
#include "toplevel/Interpreter.h"

namespace korventa {
namespace {

struct TableLines final : reader::LineSource {
    std::vector<std::string> lines;
    int32_t room = 0;
    int32_t lastLine() const override { return static_cast<int32_t>(lines.size()) - 1; }
    const std::string& line(int32_t i) const override { return lines[static_cast<size_t>(i)]; }
    int32_t roomLines() const override { return room; }
};

// Console output as text; the cursor moves along it and the window is the whole console.
class RecordingConsole final : public output::Console {
public:
    std::string text;  // CP866, as written
    void write(std::string_view t) override {
        for (char c : t) {
            text += c;
            x_ = (c == '\r' || c == '\n') ? 1 : x_ + 1;
        }
    }
    void writeAt(std::string_view, int, int, uint8_t) override {}
    void fillAt(int, uint8_t, int, int, uint8_t) override {}
    void gotoXY(int x, int) override { x_ = x; }
    int whereX() const override { return x_; }
    int whereY() const override { return 1; }
    int winLeft() const override { return 1; }
    int winRight() const override { return output::kConsoleCols; }
    void setWindow(int, int, int, int) override {}
    void clearWindow() override {}
    void flushSink() override {}

private:
    int x_ = 1;
};

// No key is ever typed but F10 at the end of the run, back to where it came from.
class F10Keys final : public platform::KeySource {
public:
    platform::KeyCode waitKey() override { return kKeyF10; }
    bool keyWaiting() override { return true; }
    const std::atomic<uint32_t>& asyncKeys() const override { return none_; }

private:
    std::atomic<uint32_t> none_{0};
};

TEST(HostInterfaces, RunConsultsWithinTheLineSourcesRoom) {
    char dir[] = "/tmp/kvXXXXXX";  // a consulted name has at most 20 characters
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/B.PRO";
    std::ofstream(file, std::ios::binary) << "b1.\r\nb2.\r\nb3.\r\nb4.\r\nb5.\r\n";

    TableLines program;
    program.lines = {"?- consult('" + file + "'), b3, write(yes), nl."};
    program.room = 3;
    RecordingConsole console;
    F10Keys keys;
    platform::Keyboard keyboard(&keys);
    auto in = std::make_unique<Interpreter>(console, keyboard);
    RunSettings settings;
    settings.text = &program;
    settings.stackAvailable = size_t(4) << 20;
    configureRun(*in, settings);
    in->runTopLevel(RunMode{});

    const std::string out = platform::cp866ToUtf8(console.text);
    EXPECT_NE(out.find("Текст урезан до 3 строк: не прочитано строк файла: 2"), std::string::npos) << out;
    EXPECT_NE(out.find("yes"), std::string::npos) << out;
    unlink(file.c_str());
    rmdir(dir);
}

}  // namespace
}  // namespace korventa
