// Program files as the system writes and reads them: CP866 text, one editor line per file line,
// lines ended by CR LF, followed by the line comments, each a "#" header with two five-digit line
// indices and five text lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace korventa::ide {

// At most this many characters of a file line are read; the rest of the line is skipped.
constexpr size_t kMaxFileLineLength = 255;
// Width of one text line of a line comment.
constexpr size_t kCommentWidth = 80;
constexpr int kCommentLines = 5;

struct LineComment {
    int32_t firstLine;
    int32_t lastLine;
    std::string text[kCommentLines];
};

struct ProgramText {
    std::vector<std::string> lines;  // at least one line
    std::vector<LineComment> comments;
};

enum class LoadStatus { Ok, CannotOpen, ReadError };

// Splits the bytes of a program file into lines and comments. A line ends at CR (an LF right
// after it is skipped) or at a lone LF, so files written by other editors read as they look;
// Ctrl-Z ends the file.
ProgramText parseProgramFile(const std::string& bytes);
LoadStatus loadProgramFile(const std::string& path, ProgramText& out);

// The header line of a comment: "#" and the two indices as five digits with leading zeros.
std::string commentHeader(const LineComment& c);
// The file's bytes for a text and its comments.
std::string formatProgramFile(const ProgramText& text);

}  // namespace korventa::ide
