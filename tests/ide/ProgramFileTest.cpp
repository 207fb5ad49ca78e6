#include <gtest/gtest.h>

#include "ide/ProgramFile.h"

namespace korventa::ide {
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
    ProgramText t;
    EXPECT_EQ(loadProgramFile("/nonexistent/x.pro", t), LoadStatus::CannotOpen);
    EXPECT_NE(loadProgramFile("/", t), LoadStatus::Ok);
}

}  // namespace
}  // namespace korventa::ide
