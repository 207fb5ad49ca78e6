// Program files as the system writes and reads them: CP866 text, one editor line per file line,
// lines ended by CR LF, followed by the line comments, each a "#" header with two five-digit line
// indices and five text lines.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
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

// How a file was written, so that a save gives it back the same way. Program files are CP866
// with CR LF; a file that is valid UTF-8 and holds at least one non-ASCII character was written
// by an editor of today and is read as UTF-8 (turned into CP866 inside) and saved as UTF-8,
// keeping its line ends (a lone LF or CR LF) and its byte-order mark.
struct FileForm {
    bool utf8 = false;
    bool lfOnly = false;    // UTF-8 files only: lines ended by a lone LF, none by CR
    bool byteOrderMark = false;
};

// True for valid UTF-8 (no overlong forms, no surrogates) with at least one non-ASCII character.
bool isUtf8Text(std::string_view bytes);
// The file's bytes as CP866, and how they were written. UTF-8 characters CP866 lacks become '?'.
std::string decodeFileBytes(std::string_view bytes, FileForm& form);
// The bytes to write for CP866 file text made by formatProgramFile, in the file's own form.
std::string encodeFileBytes(std::string_view cp866, const FileForm& form);

}  // namespace korventa::ide
