// Program files as the system writes and reads them: CP866 text, one editor line per file line,
// lines ended by CR LF, followed by the line comments, each a "#" header with two five-digit line
// indices and five text lines. Every way a program file is read (the editor's load, --run and
// consult) goes through readProgramFile, so that they agree on its text, its form and its limits.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korventa::platform {

// A program text's room unless a run's setting gives another: lines 0 to 2936, as many as the
// editor of the small memory model holds.
constexpr int32_t kMaxProgramLines = 2937;

// At most this many characters of a file line are read; the rest of the line is skipped.
constexpr size_t kMaxFileLineLength = 255;
// Width of one text line of a line comment.
constexpr size_t kCommentWidth = 80;
constexpr int kCommentLines = 5;
// Line comments kept from one file.
constexpr size_t kMaxLineComments = 101;

struct LineComment {
    int32_t firstLine;
    int32_t lastLine;
    std::string text[kCommentLines];
    uint32_t tags[kCommentLines] = {};  // the kept line each text line came from (ForeignLines)
};

struct ProgramText {
    std::vector<std::string> lines;  // at least one line
    std::vector<LineComment> comments;
    // The kept line each line came from (see ForeignLines), 0 for none: empty when no line has
    // one, else one a line.
    std::vector<uint32_t> tags{};
};

enum class LoadStatus { Ok, CannotOpen, ReadError };

// How much of a file the reader keeps: the room of the text it is read into.
struct TextLimits {
    int32_t maxLines = kMaxProgramLines;        // program lines
    size_t maxLineLength = kMaxFileLineLength;  // characters of one file line
    size_t maxComments = kMaxLineComments;
    // The most bytes read from one file: four times what the kept lines take at their widest
    // (four bytes a character in UTF-8), so that a long file is still counted to its end while
    // a file that never ends (a device, an endless pipe) is not read for ever.
    uint64_t maxBytes() const {
        return 4 * static_cast<uint64_t>(maxLines) * (4 * maxLineLength + 2);
    }
};

// The limits of a text with room for `lines` program lines.
constexpr TextLimits textRoom(int32_t lines) {
    TextLimits l;
    l.maxLines = lines;
    return l;
}

// What of a file did not reach its text. Saving such a text over the file would lose the rest.
struct TextCut {
    int32_t linesLeftOut = 0;     // program lines beyond the room (as far as the file was read)
    int32_t linesShortened = 0;   // lines longer than the reader keeps
    int32_t commentsLeftOut = 0;  // line comments beyond the room
    bool unended = false;         // the file went on past maxBytes: more was left out than counted
    bool interrupted = false;     // the reading was stopped while a pipe was waited for
    bool any() const { return linesLeftOut || linesShortened || commentsLeftOut || unended || interrupted; }
};

// A line of a UTF-8 file that holds characters CP866 lacks, kept so that a save gives it back
// as it was.
struct KeptLine {
    std::string shown;  // the CP866 text shown for it, with "?" in those characters' places
    std::string bytes;  // the line as the file has it
    // The last save wrote a line of it changed, those characters as "?", and none as it came:
    // the file holds them so now, and a later save does not count them lost again.
    bool writtenAsShown = false;
    bool operator==(const KeptLine&) const = default;
};

// The kept lines of a file. A line of the text names the kept line it came from by its tag
// (ProgramText::tags, LineComment::tags): tag k is lines[k - 1], 0 none. The editor carries a
// tag with its line through every edit (see ide::EditorBuffer), so that a save writes a line
// whose text is still what its tag's line showed as that line's bytes, whatever else changed,
// and any other line as its text says. Lines that need no keeping (all of a CP866 file) have
// no tag and cost nothing.
struct ForeignLines {
    std::vector<KeptLine> lines;
    bool empty() const { return lines.empty(); }
    // The kept line of a tag, or null.
    const KeptLine* find(uint32_t tag) const { return tag && tag <= lines.size() ? &lines[tag - 1] : nullptr; }
    bool operator==(const ForeignLines&) const = default;
};

// What the user is told of a cut, one sentence a message: in the system's Russian (CP866), or
// in English for standard error.
std::vector<std::string> describeCut(const TextCut& cut, const TextLimits& limits, bool english = false);

// Identifies a file on disk whatever name reaches it.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    bool known = false;
    bool operator==(const FileIdentity& o) const {
        return known && o.known && device == o.device && inode == o.inode;
    }
};
FileIdentity identityOf(const std::string& path);

// How a file was written, so that a save gives it back the same way. Program files are CP866;
// a file that is valid UTF-8 with characters beyond ASCII (see readsAsUtf8) was written by an
// editor of today and is read as UTF-8 (turned into CP866 inside) and saved as UTF-8, keeping
// its byte-order mark. Either keeps its line ends: a lone LF or CR LF.
struct FileForm {
    bool utf8 = false;
    bool lfOnly = false;          // lines ended by a lone LF rather than CR LF
    bool byteOrderMark = false;   // UTF-8 only
    bool finalLineEnd = true;     // the last line had its line end
    ForeignLines foreign;         // UTF-8 only
    // Set when the text is not the whole of the file it was read from: that file is not to be
    // written over by a save of it.
    FileIdentity partialSource;
};

// A program file as read: its text, its form and what did not fit.
struct FileText {
    ProgramText text;
    FileForm form;
    TextCut cut;
};

// Asked while the reader waits for a pipe or a device to give more: true ends the reading
// there (the text then holds what came so far).
using ReadStop = std::function<bool()>;

// How a file's reading ended, beside its status.
struct ReadEnd {
    bool unended = false;      // the file went on past the budget
    bool interrupted = false;  // `stop` ended the wait for a pipe or a device
    FileIdentity identity;     // the file read
};
// Reads a file's bytes, at most `budget`, handing each chunk to `take` (false from it ends the
// reading), as every file the system reads whole is read: opened without blocking, so that a
// pipe without a writer reads as empty instead of waiting for ever; a pipe or device that is
// slow to give its bytes is waited for with `stop` asked now and then. A directory cannot be
// opened. errno holds the reason of a read error.
LoadStatus readFileChunks(const std::string& path, uint64_t budget, const ReadStop& stop,
                          const std::function<bool(std::string_view)>& take, ReadEnd& end);

// Reads a program file: at most limits.maxBytes() bytes, the lines and comments that fit the
// limits, the rest counted in `cut`. Opens without blocking, so that a pipe without a writer
// reads as empty instead of waiting for ever; a pipe or device that is slow to give its bytes
// is waited for with `stop` asked now and then. After a read error `out` holds what came
// before it.
LoadStatus readProgramFile(const std::string& path, FileText& out, const TextLimits& limits = {},
                           const ReadStop& stop = {});
// The same for a file's bytes already in memory.
FileText readProgramBytes(std::string_view bytes, const TextLimits& limits = {});
// The program of a run from the command line: the file's lines into `lines`, within the
// limits, and what did not fit said on standard error. False when the file cannot be read
// (errno tells why); `lines` is then left as it was.
bool readRunProgram(const std::string& path, const TextLimits& limits,
                    std::vector<std::string>& lines);

// Splits CP866 bytes into lines and comments. A line ends at CR (an LF right after it is
// skipped) or at a lone LF, so files written by other editors read as they look; Ctrl-Z ends
// the file.
ProgramText parseProgramFile(const std::string& bytes);

// The header line of a comment: "#" and the two indices as five digits with leading zeros.
std::string commentHeader(const LineComment& c);
// The CP866 file text for a text and its comments, with CR LF line ends.
std::string formatProgramFile(const ProgramText& text);

// The bytes to write for a text in its file's form. A line whose text is still what its tag's
// kept line showed (see ForeignLines) is written as the file had it; every other line as its
// text says.
struct EncodedFile {
    std::string bytes;
    ForeignLines written;    // the kept lines for the next save, told what this one wrote
    int32_t linesLost = 0;   // changed lines whose characters CP866 lacks went as "?"
};
EncodedFile encodeProgramFile(const ProgramText& text, const FileForm& form);

// True for bytes that read as UTF-8: valid UTF-8 (no overlong forms, no surrogates) with at
// least one character beyond ASCII, and plausible as the text of a program. A CP866 text can
// form valid UTF-8 by accident, but then spells what no Russian text holds: box-drawing
// characters before letters ("╨А") spell Cyrillic letters that CP866 lacks (Ѐ), and words of
// three letters such as "чай" spell CJK, Hangul or Braille. Such text is read as the CP866 it is.
bool readsAsUtf8(std::string_view bytes);
// The CP866 byte a file's UTF-8 character is read as, or -1 when it has none: the glyphs that
// CP866 shows for its control codes (☺, ♪, →) are no such byte, since in a file those bytes
// are controls (→ would be Ctrl-Z and end the file).
int fileByteFor(char32_t cp);
// The file's bytes as CP866, and how they were written: readProgramBytes's decoding for any
// text (see's data files). UTF-8 characters CP866 lacks become "?".
std::string decodeFileBytes(std::string_view bytes, FileForm& form);

}  // namespace korventa::platform
