// The interpreter's whole state: the term store and atoms, the reader's line, token and parse
// state, the operator and built-in tables, the clause database, the solver's registers, the
// output channels and the error code. One object, passed by reference, so that a run is easy to
// see, to reset and to test. The operations live in the subsystem sources that own them
// (reader/, engine/, builtins/, output/, toplevel/).
#pragma once
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "builtins/BuiltinCodes.h"
#include "ide/EditorBuffer.h"
#include "output/ErrorCodes.h"
#include "screen/Keyboard.h"
#include "screen/Screen.h"
#include "term/Atoms.h"
#include "term/Node.h"
#include "term/Store.h"
#include "term/Trail.h"

namespace korventa::platform {
class GraphicsDevice;
}

namespace korventa {

using term::Atom;
using term::Frame;
using term::Node;

// ---- limits, each where its number comes from ------------------------------------------------
constexpr int kMaxLine = 152;           // characters of an input line
constexpr int kMaxVarName = 8;          // significant characters of a variable name
constexpr int kMaxString = 100;         // characters of a string literal
constexpr int kMaxOperands = 50;        // parser operand stack
constexpr int kMaxOperators = 30;       // parser operator stack
constexpr int kMaxBrackets = 10;        // nested brackets
constexpr int kMaxOps = 30;             // operator table entries (24 built in)
constexpr int kBuiltinOps = 24;
constexpr int kBuiltinSlots = 168;      // built-in name table
constexpr int kMaxSolveDepth = 2399;    // goal entries active at once (small memory model)
constexpr int kLevelLimit = 255;        // a frame may not reach this call level (small model)
// The large memory model: the call level is limited by the width of its entry, the goal
// entries by as many as its level stack could take (and the machine stack, error 199).
constexpr int kLargeLevelLimit = INT32_MAX - 1;
#ifdef __EMSCRIPTEN__
// The browser's memory commits what is asked for: a smaller stack, still far past 2399.
constexpr size_t kLargeSolveDepth = size_t(1) << 20;
#else
constexpr size_t kLargeSolveDepth = size_t(1) << 26;
#endif
// The large model's room for program text: as many lines as a run's byte budget can read at
// their longest (the small model's is the editor's 2937 lines).
constexpr int32_t largeModelTextLines(size_t budgetBytes) {
    size_t lines = budgetBytes / kMaxLine;
    return lines > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lines);
}
constexpr int kMaxConsultDepth = 4;

constexpr platform::KeyCode kKeyF10 = platform::keyExtended(0x44);

// Tracer ports.
constexpr int kPortCall = 0, kPortExit = 1, kPortRedo = 2, kPortFail = 3;
constexpr int kMaxSpyPoints = 10;

enum TokenKind : uint8_t {
    TK_INT = 0, TK_ATOM = 1, TK_STRING = 2, TK_VAR = 3, TK_NECK = 4, TK_QUERY = 5,
    TK_ARGSEP = 6, TK_LPAREN = 7, TK_RPAREN = 8, TK_LBRACKET = 9, TK_RBRACKET = 10,
    TK_COMMENT = 11, TK_FUNCTOR = 12, TK_OPERATOR = 13, TK_BAR = 14, TK_END = 15,
    TK_OTHER = 16, TK_REAL = 17,
};

struct Token {
    uint8_t kind = TK_OTHER;
    Atom* atom = nullptr;
    bool isBuiltin = false;
    int16_t code = 0;
    int16_t opType = 0;
    int16_t argCount = 0;
    int16_t leftPri = 0, rightPri = 0;
    int16_t intValue = 0;
    double realValue = 0;
    std::string nameText;
    std::string stringText;
    bool maySpecial = true;
};

struct OpEntry {
    uint8_t leftPri = 0, rightPri = 0, opType = 0;
    Atom* atom = nullptr;
};

struct BuiltinSlot {
    uint8_t arity = 0;
    Atom* nameAtom = nullptr;
};

// The solver's activation as a built-in sees it: the goal, its frame, the goals after it and
// the spare frame. Built-ins that splice goals rewrite `next`.
struct Activation {
    Frame* E;
    Node* G;
    // The goals after G and the solver's spare frame: a built-in may change either, and the
    // solver takes them back once it returns.
    Node* next;
    Frame* F;
    bool fresh;  // G was instantiated for this call: its argument nodes are its own
};

// One consult level: its file, pending first line and flags.
struct ConsultLevel {
    std::FILE* file = nullptr;
    std::string pendingFirst;
    bool firstDelivered = true;
    bool ended = true;
};

// A database clause's bookkeeping beside its head node: the neighbours among the clauses of
// the same functor and in the whole database, so that lookup follows the functor's own chain.
constexpr uint8_t kBodyNone = 0, kBodyCut = 1, kBodyGoals = 2;

// A cut at `depth` in a frame of `level`: from `depth` down, every entry of the level stack at or
// above the level is made negative (its goal's alternatives are cut), passing over entries made
// negative before, down to the first entry below the level (or through entry 0). `floors` beside
// each negative entry leads past the negative entries below it.
// Entries of the level stack: levels, negative where cut, and the depths of their floors.
using LevelEntry = int32_t;
void cutLevels(LevelEntry* levels, LevelEntry* floors, int depth, int level);

struct ClauseRecord {
    Node* head;
    uint32_t nextSame, prevSame;  // record indices, 0 for none
    // Blocks an instantiation of the head takes: the head is matched against the goal without
    // copying it, and the registry still counts what the copy would have taken.
    uint32_t headNodes;
    // Frame slots the clause uses (its highest variable number): only these are cleared
    // when the clause is tried.
    uint8_t varCount;
    // Blocks matching the head takes: headNodes for a head holding variables, else 0; for a
    // head holding an evaluation call, which is matched by copying (for its error), the
    // largest number, so that it is never matched in place.
    uint32_t matchNodes;
    // What follows the head: kBodyNone, kBodyCut (a lone cut) or kBodyGoals.
    uint8_t body;
    // Its functor has a first-argument index (FirstArgIndex): set on every record of the chain.
    bool indexed = false;
    // What the head's first argument must meet (matchKey); 0 when anything may match it.
    uint64_t firstKey;
    // Where the head's match code begins in Interpreter::headCode; 0 for a head matched on
    // its text alone.
    uint32_t code = 0;
    // nextSame is the record right after this one, as it mostly is for clauses read in order:
    // the solver then steps to it without reading the link.
    bool nextAdjacent = false;
};

// What the database keeps of a record's life beside it, apart from what the solver reads: when
// its clause was added, and what must be given back when the record is.
struct ClauseLife {
    uint64_t born = 0;       // the database's clock when the clause was added
    uint32_t heldBy = 0;     // removed records whose kept link still leads to this one
    uint32_t codeSteps = 0;  // the length of its head's match code
    uint32_t position = 0;   // its place in its functor's chain, while the index is valid
    bool removed = false;    // out of the chain (a goal may still hold it)
};

// The first-argument index of a functor with many clauses: the candidates for a goal's key are
// the clauses of that key and those of key 0, in chain order. The solver reads from it where it
// would pass over the heads between them one by one: the same heads are passed over (counted
// one inference each, by their places in the chain) and the same candidate is tried.
constexpr uint32_t kIndexFrom = 32;  // clauses a functor has before it is indexed
struct FirstArgIndex {
    bool valid = false;          // set by a rebuild; an addition at the front or a removal clears it
    uint32_t staleLookups = 0;   // lookups since it was cleared: a rebuild pays once they are many
    uint32_t maxMatch = 0;       // the largest matchNodes of a clause with a key
    std::vector<uint32_t> order;  // the records of the chain, in its order
    std::vector<uint32_t> open;   // the places in `order` of the clauses of key 0
    std::unordered_map<uint64_t, std::vector<uint32_t>> byKey;  // the places of each key's clauses
};

// The match code of a clause head: one step per node of its arguments, in the order the
// unification meets them (a structure's step, then its arguments' steps), so that a head is
// matched, or built where a goal variable meets one of its structures, without dispatching on
// its nodes one call at a time. The first step (HS_HEAD) holds the head's arity.
enum HeadStepKind : uint8_t {
    HS_FIRST,   // a variable met for the first time in the match: its slot takes the term
    HS_VAR,     // a variable met before: the term is unified with its slot
    HS_CONST,   // a number or an atom
    HS_STRUCT,  // a structure of `arity` arguments, whose steps follow it (`size` in all)
    HS_HEAD,
};
struct HeadStep {
    uint8_t kind;
    uint8_t slot;    // HS_FIRST, HS_VAR: the variable's slot (its number less one); HS_STRUCT:
                     // 1 when its arguments are all leaves
    uint16_t arity;  // HS_STRUCT, HS_HEAD
    uint32_t size;   // HS_STRUCT: its steps and those of its arguments
    Node* text;      // the head's node at this place
};

// A summary of a term's principal symbol, for telling at a glance that two terms cannot
// unify: two non-zero keys that differ belong to terms that fail at their first comparison
// (different constants, different functors, or a structure without arguments against one
// with). Zero stands for "could match anything": variables, reals, anything else.
[[gnu::always_inline]] inline uint64_t matchKey(const term::Node* n) {
    // Tests in place of a jump table: the solver asks at every call, and an indirect jump
    // on the kind is mispredicted wherever calls alternate between kinds.
    constexpr unsigned kStructs = (1u << term::NK_STRUCT) | (1u << term::NK_STRUCT_V) |
                                  (1u << term::NK_BUILTIN) | (1u << term::NK_BUILTIN_V);
    unsigned k = n->kind;
    if ((1u << k) & kStructs) return reinterpret_cast<uintptr_t>(n->functor) | (n->args ? 2 : 3);
    if (k == term::NK_ATOM) return reinterpret_cast<uintptr_t>(n->atom) | 1;
    if (k == term::NK_INT) return (uint64_t(uint16_t(n->ival)) << 3) | 4;
    return 0;
}
inline bool keysClash(uint64_t a, uint64_t b) { return a && b && a != b; }

// Where writeTerm writes: the console (through the screen's console output), the printer, or a
// file opened by tell.
struct OutputChannel {
    enum Kind : uint8_t { Console, Printer, File } kind = Console;
    std::FILE* file = nullptr;
    bool failed = false;
    std::string printPath;  // the printer's text, kept until the output is closed
};

struct ClauseSource;
enum class LoopStep : uint8_t;
class Interpreter;
// The top level's answer to a proved query (toplevel/Answer.cpp).
void showAnswer(Interpreter& in, Frame* queryFrame);

class Interpreter {
public:
    Interpreter(screen::Screen& screen, screen::Keyboard& keyboard);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // ---- one run (toplevel/TopLevel.cpp) ------------------------------------------------------
    // mode 'T' or 'N', solutions 'M' or 'S', markers '0'..'7'. True: back to the editor; false:
    // the user asked to leave the system.
    bool runTopLevel(char mode, char solutions, char markers);
    ide::EditorBuffer* editor = nullptr;
    // Where the error that ended the run lies in the editor's text: line from 0, column from 0
    // (-1 where only the line is known); line -1 when the run did not end on such an error.
    struct ErrorPlace { int32_t line = -1; int column = -1; };
    ErrorPlace errorPlace;

    screen::Screen& scr;
    screen::Keyboard& kbd;

    // ---- error code and store ------------------------------------------------------------------
    int16_t errorCode = 0;
    term::Store store;
    term::AtomTable atoms{store};
    bool failed() const { return errorCode > 0; }

    Node* newNode(uint8_t kind) {
        Node* n = store.newNode(kind);
        if (store.pendingError) takeStoreError();
        return n;
    }
    Node* newInt(int16_t v) { Node* n = newNode(term::NK_INT); n->ival = v; return n; }
    Node* newReal(double v) { Node* n = newNode(term::NK_REAL); n->rval = v; return n; }
    Node* newAtomNode(Atom* a) { Node* n = newNode(term::NK_ATOM); n->atom = a; return n; }
    Node* newStruct(Atom* f, Node* firstArg) {
        Node* n = newNode(term::NK_STRUCT);
        n->functor = f; n->args = firstArg; n->body = nullptr; n->code = 0;
        return n;
    }
    Node* newBuiltin(Atom* f, int16_t code) {
        Node* n = newNode(term::NK_BUILTIN);
        n->functor = f; n->args = nullptr; n->body = nullptr; n->code = code;
        return n;
    }
    Node* newVar() { return newNode(term::NK_VAR); }
    Node* newRef(Node* t) { Node* n = newNode(term::NK_REF); n->target = t; return n; }
    Node* consCell(Node* head, Node* tail);
    // Makes a frame if `frame` is nil; copies `source` over it, or clears it; gives the frame.
    // The solver copies a frame at every choice point: the slots of a clause of few variables
    // are copied here in one fixed-size stroke (every frame holds at least that many).
    [[nodiscard]] Frame* frameInit(Frame* frame, const Frame* source) {
        if (frame && source && source->used <= kFrameMinSlots) [[likely]] {
            frame->parent = source->parent;
            frame->current = source->current;
            frame->level = source->level;
            frame->used = source->used;
            std::memcpy(frame->slots, source->slots, sizeof(Node*) * kFrameMinSlots);
            return frame;
        }
        return frameInitAny(frame, source);
    }
    [[nodiscard]] Frame* frameInitAny(Frame* frame, const Frame* source);
    // The solver's spare frame: made if `frame` is nil, its slots left as they are, since every
    // clause tried clears the slots it uses and every built-in sets up the frame it takes.
    void frameFresh(Frame*& frame) {
        if (!frame) {
            frame = newFrame(true);
            if (store.pendingError) takeStoreError();
            if (errorCode == kErrHeapSpent) return;
        } else if (frame->cap < maxVars) {
            frame = newFrame(false);
        }
        frame->parent = nullptr;
        frame->current = nullptr;
        frame->level = 1;
    }
    // Frames hold as many slots as the largest clause read so far has variables. A frame made
    // before a larger clause was stored is replaced when it is next prepared; the replacement
    // is the same block as far as the registries are concerned, so it is not recorded again.
    Frame* newFrame(bool recorded) {
        // At least kFrameMinSlots slots, so that a small clause's slots are cleared in one
        // stroke.
        int n = maxVars > kFrameMinSlots ? maxVars : kFrameMinSlots;
        size_t bytes = sizeof(Frame) + sizeof(Node*) * static_cast<size_t>(n - 1);
        Frame* f = static_cast<Frame*>(recorded ? store.allocBlock(bytes) : store.takeUnrecorded(bytes));
        f->cap = static_cast<uint16_t>(n);
        f->used = static_cast<uint8_t>(n);
        return f;
    }
    static constexpr int kFrameMinSlots = 8;
    void takeStoreError() { errorCode = store.pendingError; store.pendingError = 0; }
    Atom* intern(std::string_view text) {
        Atom* a = atoms.intern(text);
        if (store.pendingError) takeStoreError();
        return a;
    }

    // The machine stack: calls that recurse on the depth of a term or of the search compare
    // their frame address against this low-water mark (error 199).
    // Stack kept in reserve below the limit: room for the deepest frames between two checks
    // and for the error report that follows.
    static constexpr size_t kStackMargin = size_t(256) << 10;
#ifdef __EMSCRIPTEN__
    static constexpr size_t kWebFrameWeight = 512;  // the module's stack each watching frame takes
#endif
    const char* stackLimit = nullptr;
    bool stackLow() const {
        // The address of a local, not the frame's address: asking for that would keep a frame
        // pointer in every function that watches the stack.
#ifdef __EMSCRIPTEN__
        // In the browser the engine's own call stack, which the module cannot see, holds most
        // of each frame and is the one that overflows. Every frame that watches the stack takes
        // this much of the module's stack as well, so that it measures the depth of the calls.
        char here[kWebFrameWeight];
        return reinterpret_cast<uintptr_t>(here) < reinterpret_cast<uintptr_t>(stackLimit);
#else
        char here = 0;
        return reinterpret_cast<uintptr_t>(&here) < reinterpret_cast<uintptr_t>(stackLimit);
#endif
    }
    void setStackLimitHere(size_t available);
    // The low-water mark from the lowest address of the thread's stack.
    void setStackBottom(const void* lowest) {
        stackLimit = static_cast<const char*>(lowest) + kStackMargin;
    }

    // ---- atoms the engine tests directly --------------------------------------------------------
    Atom* dotAtom = nullptr;    // "."
    Atom* barAtom = nullptr;    // "! ": the list-tail separator while a list is read
    Atom* spaceAtom = nullptr;  // " "
    Atom* cutAtom = nullptr;    // "!"
    Atom* callAtom = nullptr;   // "call"
    Atom* callRuAtom = nullptr; // "ВЫП"
    Atom* commaAtom = nullptr;  // ", "
    Atom* opAtom = nullptr;     // "op" and "ОПЕР": reading them turns name operators off
    Atom* opRuAtom = nullptr;
    Node* emptyList = nullptr;  // the shared "." structure without arguments

    // ---- built-in name table (builtins/BuiltinTable.cpp) ----------------------------------------
    BuiltinSlot builtins[kBuiltinSlots + 1];
    void fillBuiltinTable();
    int lookupBuiltin(const Atom* a) const;  // built-in number or 0
    void markBuiltin(Node* s);

    // ---- operator table (reader/Operators.cpp) --------------------------------------------------
    OpEntry opTable[kMaxOps + 1];
    int opCount = 0;
    void resetOperators();
    int findOperator(const Atom* a) const;
    int matchSymbolRun();
    void applyOperator(int entry);  // turns `tok` into the TK_OPERATOR of that entry

    // ---- line input (reader/LineInput.cpp) ------------------------------------------------------
    std::string inputLine;  // the current line, with its appended blank
    int inputPos = 1;
    uint8_t curChar = ' ';
    bool lineEndFlag = false;
    std::string pendingText;
    std::string currentLineText;   // the source line being read, for error reports
    uint32_t endLinesDelivered = 0;  // how often the end of the text was read past
    bool keyboardQuery = false;      // the clause being read was typed at the prompt
    int pendingTextStart = 0;
    std::string clauseFirstLine;
    bool firstLineTaken = true;
    bool fromEditor = false;
    int32_t nextLineIndex = 0;
    bool endOfText = false;
    bool readPastEnd = false;
    int consultDepth = 0;
    ConsultLevel levels[kMaxConsultDepth + 1];
    uint8_t lineInputResult = 0;
    bool remindDot = true;
    bool commentSet[256] = {};
    bool fileCommentSet[256] = {};
    // Blanks and then a "%%" comment to the line's end: a line, or the rest of one after a
    // clause's dot, that holds no clause, so nothing is left pending for the reader.
    static bool onlyComment(std::string_view text) {
        size_t p = text.find_first_not_of(' ');
        return p != std::string_view::npos && text.substr(p, 2) == "%%";
    }
    static bool keyboardAcceptable(uint8_t c) {
        return (c >= 0x20 && c <= 0x7E) || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF);
    }
    std::string readKeyboardLine();
    // The lines typed at the keyboard, oldest first, for Up and Down: the run's own, unless
    // the environment keeps those of the whole session here.
    static constexpr size_t kMaxQueryHistory = 100;
    std::vector<std::string> runHistory;
    std::vector<std::string>* queryHistory = &runHistory;
    void nextLine();
    void advanceChar() {
        ++inputPos;
        int len = static_cast<int>(inputLine.size());
        if (inputPos == len) lineEndFlag = true;
        if (inputPos > len) { nextLine(); return; }
        curChar = static_cast<uint8_t>(inputLine[inputPos - 1]);
    }
    uint8_t peekChar() const {  // the character after curChar on this line, blank past the end
        return inputPos < static_cast<int>(inputLine.size())
                   ? static_cast<uint8_t>(inputLine[inputPos]) : ' ';
    }
    void setCommentMarkers(char digit);
    void installLine(std::string line);
    bool readFileLine(std::FILE* f, std::string& line, bool& ended);

    // ---- tokenizer (reader/Tokenizer.cpp) -------------------------------------------------------
    Token tok;
    uint8_t prevKind = TK_OTHER;
    bool emptyPair = false;
    bool operatorsOn = true;
    int bracketDepth = 0;
    bool bracketIsArgs[kMaxBrackets + 2] = {true};
    static bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
    static bool isLetter(uint8_t c) {
        return (c >= 0x40 && c <= 0x5A) || c == 0x5F || (c >= 0x61 && c <= 0x7A) ||
               (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF);
    }
    static bool isPrintable(uint8_t c) {
        return (c >= 0x20 && c <= 0x7D) || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF);
    }
    void nextToken();
    void scanToken();
    void readRealTail(std::string& literal, bool fractionFirst);
    bool exponentFollows() const;
    void pushBracket(bool isArgs);
    void popBracket();

    // ---- parser and clause conversion (reader/Parser.cpp, reader/Clause.cpp) --------------------
    bool neckSeen = false;
    bool isQuery = false;
    std::string varNames[term::kMaxVars + 1];
    int queryVarCount = 0;
    int maxVars = 0;
    // Reads one clause or query up to its end dot; the head, or nil on error.
    Node* readClause();
    Node* clauseVariable(const std::string& name);
    Node* assembleClause(Node** terms, int n);
    bool needsCopy(const Node* t, bool goal) const;
    struct ParseState;
    bool pushOperand(ParseState& ps, Node* n);
    void pushOperatorEntry(ParseState& ps, uint8_t kind, Atom* atom, bool isBuiltin, int16_t code,
                           int16_t opType, int16_t leftPri, int16_t rightPri);
    Node* builtinGoal(Atom* atom, int16_t code, int16_t arity, int argCount, ParseState& ps);
    void reduce(ParseState& ps);
    void reduceToBracket(ParseState& ps);
    bool parenFollows() const;

    // ---- unification and copying (engine/Unify.cpp) ---------------------------------------------
    // The trail's top: one past the newest bound variable. A saved top is a TrailMark.
    using TrailMark = Node**;
    term::Trail trail{store.trailEntries()};
    TrailMark trailTop = trail.base();
    bool noBindMode = false;
    // The storing copy's renumbering table: run-time variable nodes or clause-variable numbers.
    struct RenumberKey { const Node* var; int cvar; };
    RenumberKey renumber[term::kMaxVars];
    int renumberCount = 0;
    bool varsSeen = false;
    Frame* goalFrame = nullptr;  // the solver's current goal frame: where ВЫЧ may be evaluated
    bool unify(Node* x, Node* y);
    void undoTo(TrailMark savedTrail, uint32_t mark);
    void bind(Node* v) { *trailTop++ = v; }
    // Unbinds every variable bound since the saved trail top, newest first.
    void unbindTo(TrailMark savedTrail) {
        while (trailTop != savedTrail) (*--trailTop)->kind = term::NK_VAR;
    }
    Node* instantiate(Frame* frame, Node* t);
    // A goal matched against a clause head's match code in place (kText: the goal is clause
    // text read through E; else a run-time term): clause variables bound in the frame F,
    // structures of the head built only where a goal variable takes them. The same bindings,
    // errors and failures as the literal copy-and-unify, in the same order. Counted: the
    // unifications the literal copies would have made are counted on the way, and polled for
    // once the match is done, as the test setting's stop after N unifications needs; without
    // that setting nothing but the one look at the keyboard can tell them (Uncounted).
    struct Counted {
        uint32_t n = 1;
        void add() { ++n; }
    };
    struct Uncounted {
        static constexpr uint32_t n = 1;
        void add() {}
    };
    template <bool kText, class Count>
    bool matchHeadCode(Node* goal, Frame* E, const HeadStep* code, Frame* F);
    // A run-time term (dereferenced) against the steps of one argument of the head, and clause
    // text of a goal (through E) against them: `step` is moved past them.
    template <class Count>
    bool matchStep(Node* x, const HeadStep*& step, Frame* F, Count& calls);
    template <class Count>
    bool matchTextStep(Node* g, Frame* E, const HeadStep*& step, Frame* F, Count& calls);
    template <class Count>
    bool matchLeafStep(Node* x, const HeadStep* leaf, Frame* F, Count& calls);
    template <class Count>
    bool matchArgument(Node* x, const HeadStep*& step, Frame* F, Count& calls);
    template <class Count>
    bool matchTextLeaf(Node* g, Frame* E, const HeadStep* leaf, Frame* F, Count& calls);
    // Gives every clause variable of a goal that its frame has not met a run-time variable,
    // unrecorded: the caller counts them with the goal's other blocks.
    void makeGoalVariables(Frame* frame, Node* t);
    Node* copyTerm(Frame* frame, Node* t);
    // Clause text copied for a match in place; a structure at the top is made in `into` when
    // one is given.
    Node* copyText(Frame* frame, Node* t, Node* into = nullptr);
    Node* copyTextHere(Frame* frame, Node* t, Node* into);
    // Binds the unbound variable x to a copy of the structure text t, made in x itself.
    bool buildInto(Node* x, Frame* frame, Node* t);
    bool buildLeaves(Node* x, const HeadStep* s, Frame* F);
    void bindAsStructure(Node* x, const Node* t);
    Node* copyStructure(Frame* frame, Node* t, bool nested);
    int renumberVar(const Node* var, int cvar);
    void pollKeyboard();
    // A test setting: after this many unifications the run stops as if F10 had been pressed
    // (0: never). Lets endless computations be tested and fuzzed without a keyboard.
    uint64_t stopAfterUnifications = 0;
    // literalMode, the test setting that copies every goal and head: in the solver's `trap`.
    // A test setting: programs may not open files (consult, see and tell find none), so that
    // a fuzzed program cannot touch the machine it runs on.
    bool fileAccess = true;
    // The checks of the inner loops: a key that arrived, or the test setting's count run out,
    // for `count` unifications at once (a head matched in place stands for the unifications of
    // its literal copy, each of which looks once).
    bool pollWanted(uint32_t count = 1) {
        if (stopAfterUnifications) [[unlikely]] {
            if (stopAfterUnifications <= count) {
                stopAfterUnifications = 1;  // every later check stops the run again
                errorCode = kStopF10;
                successFlag = false;
                return true;
            }
            stopAfterUnifications -= count;
        }
        if (graphicsOn) [[unlikely]] presentGraphicsNow();
        return kbd.asyncKeyWaiting();
    }
    // A picture drawn before a long computation still reaches the display: the device
    // presents at its own pace, asked every few thousand unifications.
    uint32_t graphicsPollCount = 0;
    void presentGraphicsNow();
    // pollWanted, then the key acted on: true when the run is to stop. The one look at the
    // keyboard of every unification, however it is matched.
    [[gnu::always_inline]] bool pollStops(uint32_t count = 1) {
        if (pollWanted(count) && errorCode <= 0) pollKeyboard();
        return errorCode > 0;
    }
    // The unifications a matcher counted, polled for once it is done, whatever its outcome:
    // true when the run is to stop. Nothing is polled after an error, as unify polls nothing
    // then.
    [[gnu::always_inline]] bool countedStops(uint32_t calls) {
        return errorCode > 0 || pollStops(calls);
    }

    // ---- clause database (engine/Database.cpp) --------------------------------------------------
    Node* clauseHead = nullptr;
    Node* clauseTail = nullptr;
    std::vector<ClauseRecord> clauseRecords;
    // The match code of every head in the database (ClauseRecord::code); step 0 is unused.
    std::vector<HeadStep> headCode;
    // Beside each record, its life (ClauseLife), and the records and match code given back by
    // removed clauses, to be handed out again: the code by its length in steps.
    std::vector<ClauseLife> clauseLife;
    std::vector<uint32_t> freeRecords;
    std::vector<std::vector<uint32_t>> freeCode;
    // Counts additions to the database: a clause added after an activation was entered can be
    // referred to by nothing older than that activation.
    uint64_t clauseClock = 0;
    // The first-argument indexes (Atom::indexSlot; slot 0 unused) and the bytes they take.
    std::vector<FirstArgIndex> argIndexes;
    size_t indexBytes = 0;
    void rebuildIndex(const Atom* functor, FirstArgIndex& index);
    void indexAppend(Atom* functor, uint32_t id);
    // Record `id` placed last in the index's order, among the open places or under its key;
    // true when the key was new to the index.
    bool placeInIndex(FirstArgIndex& index, uint32_t id);
    void indexStale(const Atom* functor) {
        if (functor->indexSlot) argIndexes[functor->indexSlot].valid = false;
    }
    // For the solver's run of heads passed over from `cr` (whose key clashes with the goal's):
    // false when the index cannot tell (the heads are then stepped through); else the heads
    // passed over are added to `passed` and `cr` is the next candidate, nil for none.
    bool passByIndex(const Atom* functor, const ClauseRecord*& cr, uint64_t goalKey,
                     uint32_t placeRoom, uint64_t& passed);
    // The largest `born` among the removed clauses still kept (retiredClauses), 0 for none.
    uint64_t retiredNewest = 0;
    void resetClauses();
    void addClause(Node* clause, bool atEnd);
    Node* firstClause(const Atom* functor) const {
        return functor->firstClause ? clauseRecords[functor->firstClause].head : nullptr;
    }
    Node* nextClause(const Node* clause) const;
    void removeClause(Node* clause, Node* predecessor);

    // ---- solver (engine/Solver.cpp) -------------------------------------------------------------
    int solveDepth = 0;
    // The limits of the memory model (setMemoryModel): goal entries active at once (error 109)
    // and the call level no frame may reach (error 108).
    int maxSolveDepth = kMaxSolveDepth;
    int levelLimit = kLevelLimit;
    // Entry d: the level of the frame of the goal entered at depth d, made negative by a cut.
    LevelEntry* levelStack = smallLevels_;
    // Beside each entry the cut made negative: where below it the next entry not made negative
    // may lie (cutLevels), so that a cut passes over what earlier cuts marked in one step.
    LevelEntry* cutFloor = smallFloors_;
    // The two stacks of the small model, and the large model's (maxSolveDepth + 3 entries each,
    // reserved and touched only as deep as the search goes).
    LevelEntry smallLevels_[kMaxSolveDepth + 3] = {};
    LevelEntry smallFloors_[kMaxSolveDepth + 3] = {};
    std::unique_ptr<LevelEntry[]> largeLevels_, largeFloors_;
    // The memory model of the runs to come: the store's registries and the solver's limits.
    void setMemoryModel(term::MemoryModel model);
    bool successFlag = false;
    uint32_t inferences = 0;
    Frame* currentFrame = nullptr;
    bool failOnUndefined = false;
    // The rare paths of the solver's steps, one byte each of one word: each step asks `trap`
    // once, and looks at the bytes only where it is set.
    union {
        struct {
            // The tracer shows the ports: the run's mode, Ctrl-T, the trace built-ins.
            bool tracing;
            // A test setting: every goal and head is copied before it is matched and every
            // expression evaluated node by node, as the algorithm reads literally. The short
            // cuts taken otherwise must give the same answers, counts and limits.
            bool literalMode;
            // The graphics screen is shown (graphics mode): unifications present it.
            bool graphicsOn;
            // stopAfterUnifications is set: heads passed over are counted one by one.
            bool counting;
        };
        uint32_t trap = 0;
    };
    // The bytes of `trap` that send every goal and head the general route (a copy): tracing
    // and literalMode, its first two.
    static constexpr uint32_t kTrapCopies =
        std::endian::native == std::endian::little ? 0x0000FFFFu : 0xFFFF0000u;
    bool allSolutions = false;
    bool answerShown = false;
    bool solve(Frame* E, Node* G);
    // The activation's state (its choice point) and the steps of the solver's loop, each
    // giving the step that follows (engine/Solver.cpp).
    struct Choice;
    enum class Step : uint8_t;
    Step climb(Choice& c);
    Step callGoal(Choice& c);
    Step lookUp(Choice& c);
    Step runBuiltin(Choice& c);
    Step nextCandidate(Choice& c);
    struct Passed {
        const ClauseRecord* cr;
        Step step;
    };
    Passed passOver(const ClauseRecord* cr, uint64_t goalKey, uint32_t placeRoom, Node* G, Frame* E);
    Passed passOneByOne(const ClauseRecord* cr, uint64_t goalKey, uint32_t placeRoom, Node* G,
                        Frame* E);
    Step tryClause(Choice& c);
    Step proceed(Choice& c);
    Step backtrack(Choice& c);
    void failActivation(Choice& c);
    uint64_t firstArgKey(Node* goal, Frame* E, bool text) const;
    // What the solver does when the query's goals are all proved, with the query's frame:
    // the top level's answer, its display and the wait for ";" (toplevel/Answer.cpp). It sets
    // successFlag (and errorCode where the query is finished) as the solver is to go on.
    using AnswerHook = void (*)(Interpreter& in, Frame* queryFrame);
    AnswerHook answerHook = showAnswer;
    Atom* spyPoints[kMaxSpyPoints] = {};
    int spyCount = 0;
    [[gnu::cold]] void tracePort(Node* goal, int port, Frame* frame);

    // ---- built-ins (builtins/*.cpp) -------------------------------------------------------------
    Node* goalArg1 = nullptr;
    Node* goalArg2 = nullptr;
    void dispatchBuiltin(Activation& act);
    bool solveRest(Activation& act, Node* goals);
    Node* spliceGoals(Node* args, Node* next, bool fresh);
    void cut(Frame* E);
    void builtinControl(int code, Activation& act);
    void builtinArith(int code, Activation& act);
    // The comparison built-ins (105..108) of two numbers.
    // The number comparisons (105 <, 106 =<, 107 >, 108 >=) of two numbers.
    static bool compareNumbers(int code, const Node* a1, const Node* a2) {
        int c;
        if (a1->kind == term::NK_INT && a2->kind == term::NK_INT) {
            c = a1->ival < a2->ival ? -1 : a1->ival > a2->ival ? 1 : 0;
        } else {
            auto real = [](const Node* n) { return n->kind == term::NK_REAL ? n->rval : n->ival; };
            double x = real(a1), y = real(a2);
            c = x < y ? -1 : x > y ? 1 : 0;
        }
        return code == kBiLess      ? c < 0
               : code == kBiLessEq  ? c <= 0
               : code == kBiGreater ? c > 0
                                    : c >= 0;
    }
    // A comparison goal of a stored clause decided on its clause text (nothing copied): true
    // when it was, with successFlag set; false when the goal is to be copied and dispatched.
    bool compareInPlace(Node* G, Frame* E);
    int matchCopied(Node* G, Frame* E, Node* C, Frame* F, bool textGoal);
    bool matchHead(Choice& c);
    [[gnu::noinline]] Node* copyBuiltinGoal(Frame* E, Node* G);
    void builtinTrace(int code, Activation& act);
    void builtinDatabase(int code, Activation& act);
    void builtinText(int code, Activation& act);
    void builtinSystem(int code, Activation& act);
    void builtinFiles(int code, Activation& act);
    // A built-in's walk along a chain of cells (a list's tails, a body's conjunctions). One
    // cell is remembered, the first, then the 128th and so on at every power of two: meeting it
    // again means the chain runs round (error 199, as for every cyclic term). Keys are looked
    // at every 1024 cells. The short lists of most calls pass with two comparisons a cell.
    struct ChainWalk {
        explicit ChainWalk(const Node* first) : seen(first) {}
        const Node* seen;
        uint32_t cells = 0;       // cells walked past the first
        uint32_t nextSeen = 128;  // the count at which the remembered cell moves on
        uint32_t mark = 128;      // the next count at which it moves or the keys are looked at
    };
    // The walk goes on to `cell`; false when it is to stop, with errorCode set.
    bool chainGoesOn(ChainWalk& walk, const Node* cell) {
        if (cell == walk.seen) [[unlikely]] return chainRunsRound();
        if (++walk.cells == walk.mark) [[unlikely]] return chainMark(walk, cell);
        return true;
    }
    [[gnu::cold]] bool chainRunsRound();
    bool chainMark(ChainWalk& walk, const Node* cell);
    void putCodes(Node* list);
    // database
    Node* resolve(Frame* frame, Node* t) const;
    Node* storeElement(Frame* frame, Node* t, bool goal);
    void assertClause(Activation& act, bool atEnd);
    Node* storeRule(Frame* frame, Node* rule);
    void retractClause(Activation& act);
    void clauseBuiltin(Activation& act);
    void baseBuiltin();
    void opBuiltin(Activation& act);
    // Clauses removed while a query runs: their nodes, records and match code are given back
    // when the query ends, or earlier, when an activation entered before they were added fails
    // (reclaimRetired): nothing can then refer to them any more.
    std::vector<Node*> retiredClauses;
    void retireClause(Node* clause);
    void recycleRetired();
    [[gnu::cold]] void reclaimRetired(uint64_t enteredAt);
    void releaseClause(Node* clause);
    // The database's tables as the byte budget counts them.
    void chargeDatabase();
    // text, time and random
    bool deliverAtom(Node* target, const std::string& text);
    std::mt19937 random;
    void seedRandom();
    int32_t timerStart = 0;       // the stopwatch, kept from one run to the next
    int32_t timerToMidnight = 0;
    // files
    std::FILE* inputFile = nullptr;
    void tell(Node* a);
    void see(Node* a);
    void listing(Node* a);
    void consult(Activation& act);
    bool readConsoleLine(std::string& line, size_t maxLength);
    void closeInput();
    std::FILE* openTextFile(const std::string& path);
    struct SolverState;
    void saveSolverState(SolverState& s) const;
    void restoreSolverState(const SolverState& s);
    bool errorShown = false;  // the error in errorCode was reported where it occurred
    void univ(Frame* E, Node* t, Node* l);
    void functorBuiltin(Node* t, Node* f, Node* n);
    void argBuiltin(Activation& act, Node* n, Node* t, Node* a);
    void nameBuiltin(Node* a, Node* l);
    bool deliverInt(Node* target, int32_t value);
    Node* evaluate(Node* t, Frame* frame);
    struct Number {
        bool isInt;
        int16_t i;
        double r;
    };
    bool evaluateQuick(Node* t, Frame* frame, Number& out, uint32_t& nodes);
    Node* newNumber(const Number& v);
    bool operationQuick(Node* t, Frame* frame, Number& out, uint32_t& nodes);
    bool binaryQuick(Node* t, Frame* frame, Number& out, uint32_t& nodes);
    // The assignment, under either of its names (121, 124): the value of the right side given
    // to the left.
    void builtinAssign(Node* g, Frame* E);
    bool assignQuick(Node* g, Frame* E);
    bool assignNested(Node* g, Frame* E);
    void assignValue(Node*& slot, Node* target, const Number& value, uint32_t nodes);
    bool quickTarget(Node* slot, Node*& target);
    long freeMemory() const;
    Node* nthArg(Node* goal, int n) const;  // dereferenced n-th argument, nil when missing

    // ---- term writer and output channels (output/Writer.cpp) ------------------------------------
    Frame* displayFrame = nullptr;
    std::string outputName = "user";
    std::string inputName = "user";
    OutputChannel output;
    void writeTerm(Node* t);   // to the current output stream, quoting names for files
    void showTerm(Node* t);    // to the screen console
    void outText(std::string_view text);  // to the current output stream
    void outLineEnd() { outText("\r\n"); }
    bool closeOutput();  // false when the file's text could not all be written

    // ---- errors (output/Errors.cpp) -------------------------------------------------------------
    [[gnu::cold]] void raiseWithChain(int16_t code);
    void reportError();
    static std::string errorMessage(int code);  // CP866 message, empty when the number has none

    // ---- the graphics screen (builtins/Graphics.cpp) --------------------------------------------
    // The device that draws and shows the pictures: set by the interpreter's owner, else one of
    // the interpreter's own that shows nothing, made when graphics mode is first entered.
    platform::GraphicsDevice* graphicsDevice = nullptr;
    std::unique_ptr<platform::GraphicsDevice> ownGraphicsDevice;
    platform::GraphicsDevice& graphicsScreen();
    // graphicsOn, the graphics screen shown: in the solver's `trap`.
    int16_t maxX = 0, maxY = 0, centreX = 0, centreY = 0;  // recorded when graphics mode starts
    int lastGraphResult = 0;  // of the last start, for the report of error 151
    void builtinGraphics(int code, Activation& act);
    void closeGraphics();  // without waiting; the snapshot is taken when one is asked for
    std::string graphicsMessage() const;

    // A fresh interpreter for a run: empty store, initial atoms, tables and flags.
    void resetRun(char mode, char solutions, char markers);

    // Reads clauses from `source` and stores each, or solves it as a query, until the source
    // has no more or says the loop ends.
    void readStoreSolve(ClauseSource& source);

private:
    friend class TopLevelSource;
    bool lineLoop();
    LoopStep storeOrSolve(ClauseSource& source, uint32_t lineMark, TrailMark lineTrail);
    void writeStatusLine();
    uint32_t writeBudget = 0;
    bool writeGuard();
    void writeAny(Node* t, bool toScreen);
    void writeArgs(Node* t, bool toScreen);
    void emit(std::string_view text, bool toScreen);
};

// CP866 text from a UTF-8 literal in the source.
std::string cp(std::string_view utf8);

}  // namespace korventa
