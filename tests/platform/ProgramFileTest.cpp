#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ProgramFile.h"

namespace korventa::platform {
namespace {

TEST(ProgramFile, LineEndsAndEndOfFile) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a.\r\nb.\r\n", {"a.", "b."}},
        {"a.\nb.\n", {"a.", "b."}},
        {"a.\rb.", {"a.", "b."}},
        {"a.\r\n\r\nb.", {"a.", "", "b."}},
        {"a.\r\n\x1A" "b.\r\n", {"a."}},
        {"", {""}},
        {std::string(300, 'x') + "\r\ny", {std::string(kMaxFileLineLength, 'x'), "y"}},
    };
    for (const auto& [bytes, lines] : cases) EXPECT_EQ(parseProgramFile(bytes).lines, lines);
}

TEST(ProgramFile, CommentHeadersAreNoProgramLines) {
    std::string file = "p.\r\nq.\r\n#00001 00001\r\none\r\ntwo\r\n\r\n\r\n\r\n";
    ProgramText t = parseProgramFile(file);
    EXPECT_EQ(t.lines, (std::vector<std::string>{"p.", "q."}));
    ASSERT_EQ(t.comments.size(), 1u);
    EXPECT_EQ(t.comments[0].firstLine, 1);
    EXPECT_EQ(t.comments[0].text[0], "one");
    EXPECT_EQ(t.comments[0].text[1], "two");
    EXPECT_EQ(formatProgramFile(t), file);
}

TEST(ProgramFile, UnreadablePathsAreReported) {
    FileText t;
    EXPECT_EQ(readProgramFile("/nonexistent/x.pro", t), LoadStatus::CannotOpen);
    EXPECT_NE(readProgramFile("/", t), LoadStatus::Ok);
}

TEST(ProgramFile, Utf8IsRecognisedOnlyWhenValidAndNotPlainAscii) {
    const std::pair<std::string, bool> cases[] = {
        {"p(1).\r\n", false},                // ASCII is read as it is either way
        {"% \xD0\x9F\xD1\x80\xD0\xB8\r\n", true},  // "При"
        {"\x8F\xE0\xA8", false},             // "При" in CP866
        {"\xC0\x80", false},                  // overlong
        {"\xED\xA0\x80", false},              // a surrogate
        {"\xD0", false},                       // cut short
        {"\xF0\x9F\x98\x80", true},           // beyond the BMP: valid, though CP866 lacks it
        {"% \xE2\x82\xAC \xD0\xBC", true},     // "€ м": CP866 lacks the euro, which is kept aside
        // "╨А ╤П" in CP866 bytes is valid UTF-8 too, but spells "Ѐ я": no Russian text holds Ѐ.
        {"% \xD0\x80 \xD1\x8F", false},
        // CP866 words of three letters from р..я, then two of А..п, are valid UTF-8 as well,
        // spelling CJK ("чай", "сад", "сок"), Hangul ("яма"), Samaritan ("рак"), Braille ("так").
        {"?- _X = \xE7\xA0\xA9, write(_X).", false},
        {"\xE1\xA0\xA4 \xE1\xAE\xAA \xEF\xAC\xA0 \xE0\xA0\xAA \xE2\xA0\xAA", false},
        // What UTF-8 program files do hold, though its bytes too read as CP866 letters.
        {"% \xE2\x80\x94 \xE2\x84\x96 \xE2\x86\x92 \xE2\x95\x90 \xE2\x9C\x93 \xE2\xAD\x90", true},
        {"% \xF0\x9F\x98\x80 \xE7\xA0\xA9", false},  // an emoji does not make "чай" UTF-8
    };
    for (const auto& [bytes, utf8] : cases) EXPECT_EQ(readsAsUtf8(bytes), utf8) << bytes;
}

TEST(ProgramFile, ShortAndLongFilesReadInTheirOwnEncoding) {
    // CP866 whose every Cyrillic word happens to be valid UTF-8, a line of it and many.
    const std::string words = "f(\xE7\xA0\xA9). f(\xE1\xA0\xA4). f(\xEF\xAC\xA0). % \xE0\xA0\xAA\r\n";
    std::string cp866Long;
    for (int i = 0; i < 500; ++i) cp866Long += words;
    // Russian written today: letters, €, —, emoji and box drawing.
    const std::string utf8Line = "% Цена — 5 € 😀 ╔═╗ «чай»\nчай(зелёный).\n";
    std::string utf8Long;
    for (int i = 0; i < 500; ++i) utf8Long += utf8Line;
    const std::pair<std::string, bool> cases[] = {
        {words, false}, {cp866Long, false}, {utf8Line, true}, {utf8Long, true},
    };
    for (const auto& [file, utf8] : cases) {
        const FileText t = readProgramBytes(file);
        EXPECT_EQ(t.form.utf8, utf8) << file.substr(0, 40);
        EXPECT_EQ(encodeProgramFile(t.text, t.form).bytes, file) << file.substr(0, 40);
    }
    EXPECT_EQ(readProgramBytes(words).text.lines[0], words.substr(0, words.size() - 2));
    EXPECT_EQ(readProgramBytes(utf8Line).text.lines[1], "\xE7\xA0\xA9(\xA7\xA5\xAB\xF1\xAD\xEB\xA9).");
}

TEST(ProgramFile, BothReadingsOfAFileGiveItsTextBack) {
    // CP866 that happens to be valid UTF-8 stays CP866, byte for byte.
    const std::string cp866 = "% \xD0\x80 \xD1\x8F\r\n";
    FileText a = readProgramBytes(cp866);
    EXPECT_FALSE(a.form.utf8);
    EXPECT_EQ(a.text.lines[0], "% \xD0\x80 \xD1\x8F");
    EXPECT_EQ(encodeProgramFile(a.text, a.form).bytes, cp866);
    // UTF-8 with characters CP866 lacks shows "?" for them and keeps them aside.
    const std::string utf8 = "% € ½ — 😀 мама\n";
    FileText b = readProgramBytes(utf8);
    EXPECT_TRUE(b.form.utf8);
    EXPECT_EQ(b.text.lines[0], "% ? ? ? ? \xAC\xA0\xAC\xA0");
    EXPECT_EQ(encodeProgramFile(b.text, b.form).bytes, utf8);
}

TEST(ProgramFile, UntouchedFilesComeBackInTheirOwnForm) {
    const std::string cases[] = {
        "\xD0\xB0\tb\n",                         // LF line ends, a TAB kept as a TAB
        "\xD0\xB0\r\nb\r\n",                      // CR LF
        "\xEF\xBB\xBF\xD1\x91\n",                  // byte-order mark, ё
        "\xA0.\nb.\n",                             // CP866 with LF
        "\xA0.\r\nb.",                             // no line end after the last line
        // The glyphs CP866 shows for its control codes are no controls in a file: → is not
        // Ctrl-Z ending the file, ♪ is no CR splitting the line.
        "% → ♪ ☺ •\nдом.\n",
        "% €\n% ½\n% €\n",                         // lines that show alike, given back in order
    };
    for (const std::string& file : cases) {
        const FileText t = readProgramBytes(file);
        EXPECT_EQ(encodeProgramFile(t.text, t.form).bytes, file) << file;
        EXPECT_FALSE(t.cut.any());
    }
    EXPECT_EQ(readProgramBytes("% → ♪\nдом.\n").text.lines.size(), 2u);
}

TEST(ProgramFile, EachLineIsWrittenByTheKeptLineItsTagNames) {
    // A line comes with the tag of its kept line; the editor carries the tag with the line.
    FileText t = readProgramBytes("% €\n½ b\nа.\n");
    ASSERT_EQ(t.text.lines[0], "% ?");
    EXPECT_EQ(t.text.tags, (std::vector<uint32_t>{1, 2, 0}));
    t.text.lines[1] = "? b!";  // changed: its ½ cannot go back
    EncodedFile e = encodeProgramFile(t.text, t.form);
    EXPECT_EQ(e.bytes, "% €\n? b!\nа.\n");
    EXPECT_EQ(e.linesLost, 1);
    // Saved again so, nothing more is lost: the file holds the "?" already.
    t.form.foreign = e.written;
    EXPECT_EQ(encodeProgramFile(t.text, t.form).linesLost, 0);
    // Of two lines that show alike, the one left is told by its tag.
    t = readProgramBytes("% €\n% ½\n");
    t.text.lines.erase(t.text.lines.begin());
    t.text.tags.erase(t.text.tags.begin());
    e = encodeProgramFile(t.text, t.form);
    EXPECT_EQ(e.bytes, "% ½\n");
    EXPECT_EQ(e.linesLost, 0);
    // A line that was always "?" has no kept line: it is no look-alike of those that have.
    t = readProgramBytes("% a?b\n% a€b\n% a😀b\np(a).\n");
    EXPECT_EQ(t.text.tags, (std::vector<uint32_t>{0, 1, 2, 0}));
    std::swap(t.text.lines[0], t.text.lines[2]);
    std::swap(t.text.tags[0], t.text.tags[2]);
    t.text.lines[3] = "p(b).";
    e = encodeProgramFile(t.text, t.form);
    EXPECT_EQ(e.bytes, "% a😀b\n% a€b\n% a?b\np(b).\n");
    EXPECT_EQ(e.linesLost, 0);
    // A line of "?-" typed anew, without a tag, is no loss.
    t = readProgramBytes("% €\n");
    t.text.lines.push_back("?- go.");
    t.text.tags.push_back(0);
    EXPECT_EQ(encodeProgramFile(t.text, t.form).linesLost, 0);
    // Comment lines keep theirs too.
    t = readProgramBytes("a.\n#00001 00001\n€\n\n—\n\n\n");
    EXPECT_TRUE(t.text.tags.empty());  // no program line has a kept line
    EXPECT_EQ(encodeProgramFile(t.text, t.form).bytes, "a.\n#00001 00001\n€\n\n—\n\n\n");
}

TEST(ProgramFile, TheReaderKeepsWhatFitsAndCountsTheRest) {
    TextLimits small;
    small.maxLines = 3;
    std::string file;
    for (int i = 0; i < 5; ++i) file += "l.\r\n";
    file += std::string(300, 'x') + "\r\n";
    file += "#00001 00001\r\nc\r\n\r\n\r\n\r\n\r\n";
    FileText t = readProgramBytes(file, small);
    EXPECT_EQ(t.text.lines.size(), 3u);
    EXPECT_EQ(t.cut.linesLeftOut, 3);
    EXPECT_EQ(t.cut.linesShortened, 0);  // the long line was left out whole
    ASSERT_EQ(t.text.comments.size(), 1u);
    EXPECT_EQ(t.text.comments[0].text[0], "c");
    EXPECT_FALSE(t.cut.unended);
    // A long line in the room is shortened and counted.
    t = readProgramBytes(std::string(300, 'x') + "\n" + std::string(256 * 2, '\xD0'), small);
    EXPECT_EQ(t.cut.linesShortened, 2);
    // Bytes past the bound are not read.
    const std::string endless(small.maxBytes() + 10, 'y');
    t = readProgramBytes(endless, small);
    EXPECT_TRUE(t.cut.unended);
    EXPECT_EQ(t.text.lines[0], std::string(kMaxFileLineLength, 'y'));
    EXPECT_EQ(describeCut(t.cut, small, true).size(), 2u);
}

TEST(ProgramFile, EndlessFilesAndPipesEndTheReading) {
    TextLimits small;
    small.maxLines = 10;
    FileText t;
    // A device that never ends a line: read to the bound, no further.
    EXPECT_EQ(readProgramFile("/dev/zero", t, small), LoadStatus::Ok);
    EXPECT_TRUE(t.cut.unended);
    EXPECT_TRUE(t.form.partialSource.known);

    char dir[] = "/tmp/korventa-fifo-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/p";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No writer: nothing to read, at once.
    EXPECT_EQ(readProgramFile(fifo, t, small), LoadStatus::Ok);
    EXPECT_EQ(t.text.lines, std::vector<std::string>{""});
    // A writer that writes nothing: waited for until the stop comes.
    const int silent = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(silent, 0);
    EXPECT_EQ(readProgramFile(fifo, t, small, [] { return true; }), LoadStatus::Ok);
    EXPECT_TRUE(t.cut.interrupted);
    EXPECT_TRUE(t.form.partialSource.known);
    ::close(silent);
    // A writer that never stops: the reader ends at its limits.
    const int holder = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const std::string line = "a.\n";
        while (!done) {
            if (::write(holder, line.data(), line.size()) < 0) std::this_thread::yield();
        }
    });
    // The stop is a hang check only, far above the real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    EXPECT_EQ(readProgramFile(fifo, t, small, [&] { return std::chrono::steady_clock::now() > deadline; }),
              LoadStatus::Ok);
    done = true;
    writer.join();
    ::close(holder);
    EXPECT_TRUE(t.cut.unended);
    EXPECT_EQ(t.text.lines.size(), 10u);
    EXPECT_GT(t.cut.linesLeftOut, 0);
    ::unlink(fifo.c_str());
    ::rmdir(dir);
}

}  // namespace
}  // namespace korventa::platform
