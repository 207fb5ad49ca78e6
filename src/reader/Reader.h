// The reader: program lines in, clauses out. It owns the line input (the program text, the
// keyboard, consulted files, one line at a time with its cursor), the tokenizer, the operator
// table and the parser's state for the clause being read. Its operations are the run object's
// (reader/LineInput.cpp, Tokenizer.cpp, Operators.cpp, Parser.cpp, Clause.cpp); this header
// holds what it exports and the part of the run's state it owns.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "term/Atoms.h"
#include "term/Node.h"
#include "term/Store.h"

namespace korventa::reader {

using term::Atom;

// ---- limits, each where its number comes from ------------------------------------------------
constexpr int kMaxLine = 152;        // characters of an input line
constexpr int kMaxVarName = 8;       // significant characters of a variable name
constexpr int kMaxString = 100;      // characters of a string literal
constexpr int kMaxOperands = 50;     // parser operand stack
constexpr int kMaxOperators = 30;    // parser operator stack
constexpr int kMaxBrackets = 10;     // nested brackets
constexpr int kMaxOps = 30;          // operator table entries (24 built in)
constexpr int kBuiltinOps = 24;      // the operators every run starts with
constexpr int kMaxConsultDepth = 4;  // consulted files open inside one another

// The large model's room for program text: as many lines as a run's byte budget can read at
// their longest (the small model's is the editor's 2937 lines).
constexpr int32_t largeModelTextLines(size_t budgetBytes) {
    size_t lines = budgetBytes / kMaxLine;
    return lines > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lines);
}

enum TokenKind : uint8_t {
    TK_INT = 0, TK_ATOM = 1, TK_STRING = 2, TK_VAR = 3, TK_NECK = 4, TK_QUERY = 5,
    TK_ARGSEP = 6, TK_LPAREN = 7, TK_RPAREN = 8, TK_LBRACKET = 9, TK_RBRACKET = 10,
    TK_COMMENT = 11, TK_FUNCTOR = 12, TK_OPERATOR = 13, TK_BAR = 14, TK_END = 15,
    TK_OTHER = 16, TK_REAL = 17,
};

struct Token {
    uint8_t kind = TK_OTHER;       // a TokenKind
    Atom* atom = nullptr;          // the name of an atom, functor or operator
    bool isBuiltin = false;        // the name is a built-in's: `code` is its number
    int16_t code = 0;              // built-in number, or operator table entry
    int16_t opType = 0;            // an operator's type
    int16_t argCount = 0;          // a built-in functor's arity
    int16_t leftPri = 0, rightPri = 0;  // an operator's priorities on either side
    int16_t intValue = 0;          // TK_INT
    double realValue = 0;          // TK_REAL
    std::string nameText;          // the name as written, for error reports and the parser
    std::string stringText;        // TK_STRING: its characters
    bool maySpecial = true;        // the name may be a built-in's or an operator's (not after #)
};

struct OpEntry {
    uint8_t leftPri = 0, rightPri = 0, opType = 0;  // priorities and type, as op/3 gives them
    Atom* atom = nullptr;                            // the operator's name
};

// One consult level: its file, pending first line and flags, and where in the file the reader
// is, for the reports of its errors. Lines are counted from 0, as the editor counts them.
struct ConsultLevel {
    std::FILE* file = nullptr;      // the file being consulted
    std::string pendingFirst;       // a line read ahead, to be delivered first
    bool firstDelivered = true;     // pendingFirst has been handed out
    bool ended = true;              // the file has no more lines
    int32_t linesRead = 0;          // lines of the file read so far
    int32_t pendingFirstLine = 0;   // the line pendingFirst is (or is the rest of)
    int32_t lineNumber = 0;         // the line under the reader's cursor
    int32_t errorLine = 0;          // the line where the reader met the last clause's error
};

// Blanks and then a "%%" comment to the line's end: a line, or the rest of one after a clause's
// dot, that holds no clause, so nothing is left pending for the reader.
inline bool onlyComment(std::string_view text) {
    size_t p = text.find_first_not_of(' ');
    return p != std::string_view::npos && text.substr(p, 2) == "%%";
}
// The characters a line typed at the prompt may hold.
inline bool keyboardAcceptable(uint8_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF);
}
inline bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// Letters begin names and variables: Latin, '_', '@'..'Z' and the Cyrillic of CP866.
inline bool isLetter(uint8_t c) {
    return (c >= 0x40 && c <= 0x5A) || c == 0x5F || (c >= 0x61 && c <= 0x7A) ||
           (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF);
}
inline bool isPrintable(uint8_t c) {
    return (c >= 0x20 && c <= 0x7D) || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF);
}

struct ReaderState;

// How a line typed at the keyboard ended: Enter hands it to the reader; F10 and Ctrl-C end the
// run, back to the editor or out of the system.
enum class LineInputEnd : uint8_t { Enter, F10, CtrlC };

// Something that looks at every token the reader delivers, as the reader classified it: the
// program check reads the text exactly as a run does.
class TokenWatch {
public:
    virtual void tokenRead(const ReaderState& reader) = 0;

protected:
    ~TokenWatch() = default;  // never owned through this interface
};

// The reader's record of the clause it is reading: its tokens and brackets, its neck, whether
// it is a query, and its variables' names. A value of its own, so that a nested read (consult)
// keeps the caller's in one piece and gives it back.
struct ClauseScan {
    // ---- tokenizer (reader/Tokenizer.cpp) --------------------------------------------------
    Token tok;                       // the token just read
    uint8_t prevKind = TK_OTHER;     // the kind of the token before it
    bool emptyPair = false;          // the token closes "()" or "[]" right after it opened
    bool operatorsOn = true;         // names may be read as operators (off after op/ОПЕР)
    int bracketDepth = 0;            // brackets open
    bool bracketIsArgs[kMaxBrackets + 2] = {true};  // each open bracket holds arguments
    int tokenColumn = 1;             // where the token just read begins in inputLine, from 1

    // ---- parser and clause conversion (reader/Parser.cpp, reader/Clause.cpp) ---------------
    bool neckSeen = false;                       // ":-" has been read in this clause
    bool isQuery = false;                        // the clause read is a query
    bool keyboardQuery = false;                  // the clause being read was typed at the prompt
    std::string varNames[term::kMaxVars + 1];    // the clause's variable names, by number
    int queryVarCount = 0;                       // named variables of the query, for its answer
};

// The reader's part of the run's state: the clause being read (its ClauseScan), the operator
// table, and the line input with its consult levels.
struct ReaderState : ClauseScan {
    // The reader's share of a fresh run: the line input at the text's start, nothing pending,
    // no file consulted, and the comment markers (RunMode::markers) in force.
    void startRun(uint8_t markers);
    void setCommentMarkers(uint8_t markers);

    // ---- operator table (reader/Operators.cpp) ---------------------------------------------
    OpEntry opTable[kMaxOps + 1];  // entries from 1; op/3 adds after the built-in ones
    int opCount = 0;               // entries in use

    // ---- line input (reader/LineInput.cpp) -------------------------------------------------
    std::string inputLine;           // the current line, with its appended blank
    int inputPos = 1;                // where curChar stands in inputLine, from 1
    uint8_t curChar = ' ';           // the character under the reader's cursor
    bool lineEndFlag = false;        // curChar is the line's last character
    std::string pendingText;         // the rest of a line after a clause's dot, read next
    std::string currentLineText;     // the source line being read, for error reports
    uint32_t endLinesDelivered = 0;  // how often the end of the text was read past
    int pendingTextStart = 0;        // pendingText's column in its line, 0 when none is kept
    std::string clauseFirstLine;     // a first line handed to the reader before it reads on
    bool firstLineTaken = true;      // clauseFirstLine has been read
    bool fromEditor = false;         // the lines come from the program text, not the keyboard
    int32_t nextLineIndex = 0;       // the program text's next line to read
    bool endOfText = false;          // the program text's last line has been read
    bool readPastEnd = false;        // a clause ran on past the text's end
    int consultDepth = 0;            // consulted files open, 0 when reading the text or keyboard
    ConsultLevel levels[kMaxConsultDepth + 1];  // each consulted file, from 1
    LineInputEnd lineInputResult = LineInputEnd::Enter;  // how the keyboard's last line ended
    bool remindDot = true;           // a wait of 5 s at the prompt reminds of the dot (once)
    bool commentSet[256] = {};       // first characters that make a text line a comment
    bool fileCommentSet[256] = {};   // the same for consulted files
    // The lines typed at the keyboard, oldest first, for Up and Down: the run's own, unless
    // the environment keeps those of the whole session here.
    static constexpr size_t kMaxQueryHistory = 100;
    std::vector<std::string> runHistory;                 // this run's typed lines
    std::vector<std::string>* queryHistory = &runHistory;  // where typed lines are kept
    uint8_t peekChar() const {  // the character after curChar on this line, blank past the end
        return inputPos < static_cast<int>(inputLine.size())
                   ? static_cast<uint8_t>(inputLine[inputPos]) : ' ';
    }

    // ---- tokenizer and parser ---------------------------------------------------------------
    TokenWatch* tokenWatch = nullptr;  // told of every token read; nil: nothing watches
    int maxVars = 0;                   // the most variables of any clause read
};

}  // namespace korventa::reader
