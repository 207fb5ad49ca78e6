/*
 * Checks the path from raw file bytes to program lines and comments and back again.
 * decodeFileBytes turns the bytes into text and notes their form in a FileForm, and
 * parseProgramFile splits that text. formatProgramFile and encodeFileBytes undo the two steps in
 * reverse order, so a full trip must give the first bytes again.
 */
#include <gtest/gtest.h>

#include "ide/ProgramFile.h"

namespace korventa::ide {
namespace {

TEST(ProgramFile, LineEndsAndEndOfFile) {
    // A final line end adds no empty line, yet an empty file still has one. Text from 0x1A on is
    // dropped, so "b." is lost; its literal is split because the hex escape would otherwise
    // swallow the b. An overlong line is cut, not wrapped.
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
    ProgramText t;
    EXPECT_EQ(loadProgramFile("/nonexistent/x.pro", t), LoadStatus::CannotOpen);
    // A directory may open and fail only when read, so any status but Ok will do.
    EXPECT_NE(loadProgramFile("/", t), LoadStatus::Ok);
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
    };
    for (const auto& [bytes, utf8] : cases) EXPECT_EQ(isUtf8Text(bytes), utf8) << bytes;
}

TEST(ProgramFile, Utf8FilesKeepTheirFormOnTheWayBack) {
    const std::string cases[] = {
        "\xD0\xB0\tb\n",                         // LF line ends, a TAB kept as a TAB
        "\xD0\xB0\r\nb\r\n",                      // CR LF
        "\xEF\xBB\xBF\xD1\x91\n",                  // byte-order mark, ё
    };
    for (const std::string& file : cases) {
        FileForm form;
        const std::string text = decodeFileBytes(file, form);
        EXPECT_TRUE(form.utf8);
        const std::string written = formatProgramFile(parseProgramFile(text));
        EXPECT_EQ(encodeFileBytes(written, form), file);
    }
    FileForm cp866;
    // 0xA0 alone is a UTF-8 continuation byte with no lead byte, so the text counts as CP866 and
    // passes unchanged both ways.
    EXPECT_EQ(decodeFileBytes("\xA0\r\n", cp866), "\xA0\r\n");
    EXPECT_FALSE(cp866.utf8);
    EXPECT_EQ(encodeFileBytes("\xA0\r\n", cp866), "\xA0\r\n");
}

}  // namespace
}  // namespace korventa::ide
