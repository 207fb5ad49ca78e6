// The run object: the interpreter's whole state, made of the parts each module owns (the
// memory, the reader, the engine, the built-ins and graphics, the output and errors; each in
// its module's header) and of the top level's own, with the operations of every module as its
// members, defined in the sources of the module that owns them (reader/, engine/, builtins/,
// output/, toplevel/). One object, passed by reference, so that a run is easy to see, to reset
// and to test.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/BuiltinCodes.h"
#include "builtins/Builtins.h"
#include "engine/Engine.h"
#include "output/Console.h"
#include "term/ErrorCodes.h"
#include "output/Output.h"
#include "platform/Keyboard.h"
#include "reader/LineSource.h"
#include "reader/Reader.h"
#include "term/Atoms.h"
#include "term/Memory.h"
#include "term/Node.h"
#include "term/Store.h"
#include "term/Trail.h"
#include "toplevel/RunSettings.h"

namespace korventa::graphics {
class GraphicsDevice;
}

namespace korventa {

using term::Atom;
using term::Frame;
using term::Node;

// The modules' exports, used unqualified throughout the interpreter's sources.
using namespace reader;
using namespace engine;
using namespace builtins;
using namespace output;

constexpr platform::KeyCode kKeyF10 = platform::keyExtended(0x44);
// The search tree's window, at the prompt and at a tracer's pause.
constexpr platform::KeyCode kKeyF7 = platform::keyExtended(0x41);

struct ClauseSource;
enum class LoopStep : uint8_t;
class Interpreter;
// The top level's answer to a proved query (toplevel/Answer.cpp).
void showAnswer(Interpreter& in, Frame* queryFrame);

class Interpreter : public term::Memory,
                    public reader::ReaderState,
                    public engine::EngineState,
                    public builtins::BuiltinState,
                    public builtins::GraphicsState,
                    public output::OutputState {
public:
    // The console and the keyboard are the caller's and outlive the interpreter.
    Interpreter(output::Console& console, platform::Keyboard& keyboard);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // ---- one run (toplevel/TopLevel.cpp) ------------------------------------------------------
    // True: back to the editor; false: the user asked to leave the system.
    bool runTopLevel(const RunMode& mode);
    reader::LineSource* editor = nullptr;  // the program text a run reads; set before it
    // Where the error that ended the run lies in the editor's text: line from 0, column from 0
    // (-1 where only the line is known); line -1 when the run did not end on such an error.
    struct ErrorPlace { int32_t line = -1; int column = -1; };
    ErrorPlace errorPlace;

    // In the environment, a printable key that accepts an answer is the first character of
    // the next query, kept here until the prompt takes it; a run of its own (--run) echoes the
    // key and takes it, as it always has.
    bool keyBeginsNextQuery = false;
    uint8_t carriedKey = 0;
    // Where the hint after a limit of the small memory model goes: into the report on the
    // screen in the environment, else to standard error (the report on standard output stays
    // as it is).
    bool hintOnScreen = false;

    output::Console& scr;     // the run's text window and status line
    platform::Keyboard& kbd;  // keys typed, and the inner loops' poll for them

    // ---- the store's nodes and frames ----------------------------------------------------------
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
        n->functor = f; n->args = firstArg; n->code = 0;
        return n;
    }
    Node* newBuiltin(Atom* f, int16_t code) {
        Node* n = newNode(term::NK_BUILTIN);
        n->functor = f; n->args = nullptr; n->code = code;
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

    // The machine stack's low-water mark (EngineState::stackLimit) `available` bytes below here.
    void setStackLimitHere(size_t available);

    // ---- built-in name table (builtins/BuiltinTable.cpp) ----------------------------------------
    void fillBuiltinTable();
    int lookupBuiltin(const Atom* a) const;  // built-in number or 0
    void markBuiltin(Node* s);

    // ---- operator table (reader/Operators.cpp) --------------------------------------------------
    void resetOperators();
    int findOperator(const Atom* a) const;
    int matchSymbolRun();
    void applyOperator(int entry);  // turns `tok` into the TK_OPERATOR of that entry

    // ---- line input (reader/LineInput.cpp) ------------------------------------------------------
    std::string readKeyboardLine();
    void nextLine();
    void advanceChar() {
        ++inputPos;
        int len = static_cast<int>(inputLine.size());
        if (inputPos == len) lineEndFlag = true;
        if (inputPos > len) { nextLine(); return; }
        curChar = static_cast<uint8_t>(inputLine[inputPos - 1]);
    }
    void installLine(std::string line);
    bool readFileLine(std::FILE* f, std::string& line, bool& ended);

    // ---- tokenizer (reader/Tokenizer.cpp) -------------------------------------------------------
    void nextToken();
    void scanToken();
    void readRealTail(std::string& literal, bool fractionFirst);
    bool exponentFollows() const;
    void pushBracket(bool isArgs);
    void popBracket();

    // ---- parser and clause conversion (reader/Parser.cpp, reader/Clause.cpp) --------------------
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
    bool unify(Node* x, Node* y);
    bool unifyHere(Node* x, Node* y);
    bool unifyStructures(Node* x, Node* y);
    void undoTo(TrailMark savedTrail, uint32_t mark);
    void bind(Node* v) { *trailTop++ = v; }
    // Binds the unbound variable v to `value` in place, as every unification binds: a number or
    // an atom is copied into it, anything else is referred to.
    void bindValue(Node* v, Node* value) {
        switch (value->kind) {
        case term::NK_INT: v->kind = term::NK_INT; v->ival = value->ival; break;
        case term::NK_ATOM: v->kind = term::NK_ATOM; v->atom = value->atom; break;
        default: v->kind = term::NK_REF; v->target = value; break;
        }
        bind(v);
    }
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
    // unrecorded: the caller counts them with the goal's other blocks. A stored goal whose
    // arguments are all leaves takes them in one pass over its arguments.
    void makeGoalVariables(Frame* frame, Node* t) {
        if (!(t->flags & term::kGoalLeafArguments)) return makeNestedVariables(frame, t);
        if (stackLow()) {
            errorCode = kErrMachineStack;
            return;
        }
        makeLeafVariables(frame, t);
    }
    void makeLeafVariables(Frame* frame, const Node* g) {
        for (const Node* a = g->args; a; a = a->link)
            if (a->kind == term::NK_CVAR) makeVariable(frame, a);
    }
    // The clause variable v's run-time variable, made where its slot has none.
    void makeVariable(Frame* frame, const Node* v) {
        Node*& slot = frame->slots[v->varno - 1];
        if (!slot) slot = store.takeNode(term::NK_VAR);
    }
    void makeNestedVariables(Frame* frame, Node* t);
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
    // The checks of the inner loops: a key that arrived, or the test setting's count run out,
    // for `count` unifications at once (a head matched in place stands for the unifications of
    // its literal copy, each of which looks once).
    bool pollWanted(uint32_t count = 1) {
        // The count and the graphics screen are bytes of `trap`: one test for both
        // (setStopAfter keeps `counting` beside the count).
        if (polls) [[unlikely]] {
            if (stopAfterUnifications) {
                if (stopAfterUnifications <= count) {
                    stopAfterUnifications = 1;  // every later check stops the run again
                    errorCode = kStopF10;
                    successFlag = false;
                    return true;
                }
                stopAfterUnifications -= count;
            }
            if (graphicsOn) presentGraphicsNow();
        }
        return kbd.asyncKeyWaiting();
    }
    void presentGraphicsNow();
    // pollWanted, then the key acted on: true when the run is to stop. The one look at the
    // keyboard of every unification, however it is matched.
    [[gnu::always_inline]] bool pollStops(uint32_t count = 1) {
        if (pollWanted(count) && !hasError()) pollKeyboard();
        return hasError();
    }
    // The unifications a matcher counted, polled for once it is done, whatever its outcome:
    // true when the run is to stop. Nothing is polled after an error, as unify polls nothing
    // then.
    [[gnu::always_inline]] bool countedStops(uint32_t calls) {
        return hasError() || pollStops(calls);
    }

    // ---- clause database (engine/Database.cpp) --------------------------------------------------
    // The functor's index told of a clause added at either end, or removed: the clause is
    // already linked into the chain, or out of it.
    void indexAdd(Atom* functor, uint32_t id, bool atEnd);
    void indexRemove(Atom* functor, uint32_t id);
    // The index of argument k (0 for the first) of an indexed functor, built when first asked
    // for; nil on error 111.
    ArgumentIndex* argumentIndex(const Atom* functor, int k);
    // What argument k (0 for the first) of a clause's head must meet (as matchKey): 0 where
    // anything may, or where the head is matched by its copy.
    uint64_t argumentKey(const ClauseRecord& r, int k) const;
    // The chain's stamps counted anew (the Fenwick tree of FunctorIndex::live), with room at
    // both ends.
    void countLive(const Atom* functor, FunctorIndex& index);
    void placeClause(ArgumentIndex& a, int k, uint32_t id, bool atEnd);
    void chargeIndex(FunctorIndex& index);
    // For the solver's run of heads passed over from `cr` (whose key clashes with the goal's):
    // false when the index cannot tell (the heads are then stepped through); else the heads
    // passed over are added to `passed` and `cr` is the next candidate, nil for none.
    bool passByIndex(const Atom* functor, const ClauseRecord*& cr, uint64_t goalKey,
                     uint32_t placeRoom, uint64_t& passed);
    void resetClauses();
    // A clause given its head and its first body goal (nil for a fact).
    void addClause(Node* clause, Node* goals, bool atEnd);
    // The first body goal of a clause in the database, nil for a fact.
    Node* clauseGoals(const Node* clause) const { return clauseRecords[clause->record].goals; }
    Node* firstClause(const Atom* functor) const {
        return functor->firstClause ? clauseRecords[functor->firstClause].head : nullptr;
    }
    Node* nextClause(const Node* clause) const;
    // Unlinks a clause from the database and from its functor's chain.
    void removeClause(Node* clause);

    // ---- solver (engine/Solver.cpp) -------------------------------------------------------------
    // The memory model of the runs to come: the store's registries and the solver's limits.
    void setMemoryModel(term::MemoryModel model);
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
    Passed passByArgument(const ClauseRecord* cr, Node* G, Frame* E, bool text, uint32_t placeRoom);
    struct ArgumentKey {
        int pos = 0;  // the argument's position less one, 0 for none
        uint64_t key = 0;
    };
    ArgumentKey pickArgument(Node* G, Frame* E, bool text) const;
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
    [[gnu::cold]] void tracePort(Node* goal, int port, Frame* frame);
    // The search tree (output/SearchTreePorts.cpp): the ports, the answers, a query's start and
    // end, the names of a stored clause's variables, and the text of a goal by those names.
    void recordPort(Node* goal, int port, Frame* frame);
    void recordAnswer(Frame* queryFrame);
    void beginTreeQuery(Node* firstGoal);
    void endTreeQuery(bool solved, int16_t ended);  // ended: the query's errorCode
    void noteClauseNames(Node* head);
    const std::vector<std::string>* namesOfGoal(const Node* raw) const;
    void nameVariables(Node* raw, Node* copy, const std::vector<std::string>& names, int depth);
    void treeText(Node* t, const std::vector<std::string>* names, std::string& out, int depth);
    std::string goalText(Node* goal, Frame* frame);
    AnswerHook treeAnswerShown = showAnswer;  // the answer hook the tree's record goes before
    // The search tree's window, at the prompt and at a tracer's pause.
    void showSearchTree(bool paused);

    // ---- built-ins (builtins/*.cpp) -------------------------------------------------------------
    // A built-in's handler and its entry in the built-in table (BuiltinTable.cpp), by number.
    using BuiltinHandler = void (Interpreter::*)(Activation& act);
    struct BuiltinEntry {
        const char* name;     // UTF-8: the Russian name, or a function's or operator's one name
        const char* english;  // the English twin, nil for none
        uint8_t arity;
        uint8_t needs;        // leading arguments the handler reads without looking for them
        bool text;            // the handler may be given its goal as clause text (dispatchText)
        BuiltinHandler handler;
    };
    static const std::array<BuiltinEntry, kBuiltinNumbers> builtinTable;
    void dispatchBuiltin(Activation& act);
    // A goal of clause text whose handler reads it through its frame, dispatched without its
    // copy; false, with nothing done, when the goal is to be copied as ever.
    bool dispatchText(Activation& act);
    bool readsText(const Node* g) const { return builtinTable[static_cast<size_t>(g->code)].text; }
    // The value of the goal's argument a, dereferenced (read through E for a goal of clause
    // text); argOf: of its n-th argument, nil when missing.
    static Node* argValue(const Activation& act, Node* a) {
        if (act.text && a->kind == term::NK_CVAR)
            return term::derefBound(act.E->slots[a->varno - 1]);
        return term::deref(a);
    }
    static Node* argOf(const Activation& act, int n) {
        Node* a = act.G->args;
        for (int i = 1; a && i < n; ++i) a = a->link;
        return a ? argValue(act, a) : nullptr;
    }
    [[gnu::cold]] void missingArguments();
    bool solveRest(Activation& act, Node* goals);
    Node* spliceGoals(Node* args, Node* next, bool fresh);
    void cut(Frame* E);
    // The handlers (Control.cpp, Arith.cpp, Database.cpp, Text.cpp, System.cpp, Files.cpp,
    // Graphics.cpp, Dispatch.cpp); a handler of several numbers tells them by the goal's code.
    void biCut(Activation&); void biFail(Activation&); void biCall(Activation&);
    void biAnd(Activation&); void biOr(Activation&); void biVar(Activation&);
    void biNonVar(Activation&); void biReal(Activation&); void biAtom(Activation&);
    void biInteger(Activation&); void biAtomic(Activation&); void biUnify(Activation&);
    void biNotUnify(Activation&); void biSame(Activation&); void biUniv(Activation&);
    void biFunctor(Activation&); void biArg(Activation&); void biTextInt(Activation&);
    void biName(Activation&);
    void biAssign(Activation&); void biCompare(Activation&); void biSumProduct(Activation&);
    void biLinDep(Activation&); void biSqrDep(Activation&);
    void biAssertz(Activation&); void biAsserta(Activation&); void biRetract(Activation&);
    void biClause(Activation&); void biBase(Activation&); void biOp(Activation&);
    void biLetter(Activation&); void biConcat(Activation&); void biCopy(Activation&);
    void biLength(Activation&);
    void biRandom(Activation&); void biStop(Activation&); void biSetTime(Activation&);
    void biGetTime(Activation&); void biTrace(Activation&);
    void biConsult(Activation&); void biNl(Activation&); void biWrite(Activation&);
    void biPut(Activation&); void biTab(Activation&); void biCursor(Activation&);
    void biClrScr(Activation&); void biTell(Activation&); void biTold(Activation&);
    void biSee(Activation&); void biSeen(Activation&); void biRead(Activation&);
    void biGet(Activation&); void biListing(Activation&);
    void biInitGraph(Activation&); void biCloseGraph(Activation&); void biColor(Activation&);
    void biCoord(Activation&); void biPixel(Activation&); void biLine(Activation&);
    void biRectangle(Activation&); void biCircle(Activation&); void biFloodFill(Activation&);
    void biNotImplemented(Activation&);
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
    // The operator op/3 defines, its arguments checked: 0, or the error that refuses it.
    int16_t defineOperator(int16_t priority, const std::string& type, Atom* name);
    void retireClause(Node* clause);
    void recycleRetired();
    [[gnu::cold]] void reclaimRetired(uint64_t enteredAt);
    void releaseClause(Node* clause);
    // The database's tables as the byte budget counts them.
    void chargeDatabase();
    // text, time and random
    bool deliverAtom(Node* target, const std::string& text);
    // files
    void tell(Node* a);
    void see(Node* a);
    void listing(Node* a);
    void consult(Activation& act);
    bool readConsoleLine(std::string& line, size_t maxLength);
    void closeInput();
    std::FILE* openTextFile(const std::string& path);
    void univ(Frame* E, Node* t, Node* l);
    void functorBuiltin(Node* t, Node* f, Node* n);
    void argBuiltin(Activation& act, Node* n, Node* t, Node* a);
    void nameBuiltin(Node* a, Node* l);
    bool deliverInt(Node* target, int32_t value);
    // The value of an expression as a new number node, made node by node as the literal
    // evaluation makes them; nil after the error it raised.
    Node* evaluate(Node* t, Frame* frame);
    struct Number {
        bool isInt;
        int16_t i;
        double r;
    };
    Node* newNumber(const Number& v);
    // An operand of an expression or a comparison, read in the one way the evaluator reads
    // them: a clause variable through its slot in the goal's frame, then dereferenced. Nil for
    // an empty slot.
    static Node* readOperand(Node* t, Frame* frame) {
        if (t->kind == term::NK_CVAR) {
            t = frame->slots[size_t{t->varno} - 1];  // unsigned: the -1 folds into the address
            if (!t) return nullptr;
        }
        return term::derefBound(t);
    }
    // The assignment, under either of its names (121, 124): the value of the right side given
    // to the left.
    void builtinAssign(Node* g, Frame* E);
    long freeMemory() const;
    Node* nthArg(Node* goal, int n) const;  // dereferenced n-th argument, nil when missing

    // ---- term writer and output channels (output/Writer.cpp) ------------------------------------
    void writeTerm(Node* t);   // to the current output stream, quoting names for files
    void showTerm(Node* t);    // to the screen console
    void outText(std::string_view text);  // to the current output stream
    void outLineEnd() { outText("\r\n"); }
    bool closeOutput();  // false when the file's text could not all be written

    // ---- errors (output/Errors.cpp) -------------------------------------------------------------
    [[gnu::cold]] void raiseWithChain(int16_t code);
    // `where`: a line said after the message, naming the place of an error that the report's
    // own line cannot show (a consulted file's line).
    void reportError(std::string_view where = {});
    static std::string errorMessage(int code);  // CP866 message, empty when the number has none
    std::string nearUndefined() const;

    // ---- the graphics screen (builtins/Graphics.cpp) --------------------------------------------
    graphics::GraphicsDevice& graphicsScreen();
    // A drawing built-in's device, its arguments in a[1] to a[arity]: nil, with the error
    // raised, when graphics mode is off or an argument is missing.
    graphics::GraphicsDevice* drawingGoal(Activation& act, Node* (&a)[7]);
    void colourOrCentre(Activation& act, bool colour);
    void closeGraphics();  // without waiting; the snapshot is taken when one is asked for
    // The tracer's pause: the text screen is shown where the picture stands in its place.
    void showTextForTrace();
    std::string graphicsMessage() const;

    // A fresh interpreter for a run: empty store, initial atoms, tables and flags.
    void resetRun(const RunMode& mode);

    // Reads clauses from `source` and stores each, or solves it as a query, until the source
    // has no more or says the loop ends.
    void readStoreSolve(ClauseSource& source);

private:
    friend class TopLevelSource;
    bool lineLoop();
    LoopStep storeOrSolve(ClauseSource& source, uint32_t lineMark, TrailMark lineTrail);
    void writeStatusLine();
    bool writeGuard();
    void writeAny(Node* t, bool toScreen);
    void writeArgs(Node* t, bool toScreen);
    void emit(std::string_view text, bool toScreen);
};

// CP866 text from a UTF-8 literal in the source.
std::string cp(std::string_view utf8);

}  // namespace korventa
