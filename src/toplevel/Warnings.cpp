// The program check: a run's reader over the text, watched token by token, with no clause
// stored and no query solved. Clauses written in queries (assert), operators defined in them
// (op) and the negation clauses every run starts with are taken into account, so that a
// program that runs as it should gets no warning of an undefined predicate.
#include "toplevel/Warnings.h"

#include <algorithm>
#include <map>
#include <new>
#include <set>

#include "platform/Keyboard.h"
#include "toplevel/Interpreter.h"
#include "toplevel/RunSettings.h"

namespace korventa {

using namespace term;

namespace {

// The check writes nothing: the reader never reaches the console.
class SilentConsole final : public output::Console {
public:
    void write(std::string_view) override {}
    void writeAt(std::string_view, int, int, uint8_t) override {}
    void fillAt(int, uint8_t, int, int, uint8_t) override {}
    void gotoXY(int, int) override {}
    int whereX() const override { return 1; }
    int whereY() const override { return 1; }
    int winLeft() const override { return 1; }
    int winRight() const override { return output::kConsoleCols; }
    void setWindow(int, int, int, int) override {}
    void clearWindow() override {}
    void flushSink() override {}
};

// One token of the clause being read, where it stands in the text.
struct Seen {
    uint8_t kind;
    std::string name;     // an atom's, functor's or operator's name; a variable's in full
    int32_t line;
    int column;
    bool quoted = false;  // an atom written between quotes
    bool call = false;    // a bracket follows: the name is a functor
    bool used = false;    // already taken as the place of a goal
};

struct Call {
    std::string name;
    int32_t line;
    int column;
    bool inQuery;
    int arity;
};

struct Head {
    int32_t line = 0;
    int column = 0;
};

class Checker final : public reader::TokenWatch {
public:
    Checker(const reader::LineSource& text, const CheckSettings& settings)
        : text_(text), settings_(settings), in_(console_, keyboard_) {}

    std::vector<ProgramWarning> run();
    void tokenRead(const reader::ReaderState& r) override;

private:
    void readText();
    void clauseRead(Node* head);
    void variables();
    void capitals();
    void goal(Node* g, bool inQuery);
    void asserted(Node* t, bool inQuery);
    void placeGoal(const std::string& name, int arity, bool inQuery);
    void applyOperators();
    void undefinedGoals();
    void warn(int32_t line, int column, std::string text) {
        out_.push_back({line, column, std::move(text)});
    }
    std::string lineNumber(int32_t line) const {
        return std::to_string(line + settings_.firstLineNumber);
    }
    std::vector<NameCandidate> candidates() const;
    std::set<std::string> drawingFree_;  // the clause's variables that drawing built-ins take

    const reader::LineSource& text_;
    CheckSettings settings_;
    SilentConsole console_;
    platform::Keyboard keyboard_;
    Interpreter in_;
    std::vector<ProgramWarning> out_;

    // The clause being read.
    std::vector<Seen> tokens_;
    int32_t firstLine_ = 0;    // the text line of the clause's first line
    int32_t firstNext_ = 0;    // nextLineIndex while the reader is still on that line
    int firstOffset_ = 0;      // the column of that line's first character in the text line

    // The whole text.
    std::map<std::string, Head> defined_;        // predicates with clauses in the text
    std::map<std::string, Head> firstDefined_;   // where each one's first clause stands
    std::set<std::string> assertedNames_;        // heads of clauses asserted somewhere
    std::vector<Call> calls_;
    bool consults_ = false;       // clauses come from files the check does not read
    bool assertsAny_ = false;     // a clause asserted is not known before the run
    struct OpCall { int16_t priority; std::string type; std::string name; };
    std::vector<OpCall> opsSeen_;  // op/3 in clause bodies: defined once a query may run them
    // The predicate of the last clause and where each one's clauses were last.
    std::string lastKey_;
    std::map<std::string, std::pair<int32_t, bool>> lastOf_;  // key: line, already warned
};

void Checker::tokenRead(const reader::ReaderState& r) {
    Seen s{r.tok.kind, {}, 0, 0};
    const bool onFirst = r.nextLineIndex == firstNext_;
    s.line = onFirst ? firstLine_ : r.nextLineIndex - 1;
    s.column = (onFirst ? firstOffset_ : 0) + r.tokenColumn - 1;
    const std::string& line = r.inputLine;
    const size_t start = static_cast<size_t>(std::max(0, r.tokenColumn - 1));
    switch (r.tok.kind) {
    case TK_VAR: {
        // The tokenizer keeps the first 8 characters; the warnings need the name as written.
        size_t end = start;
        while (end < line.size() && (isLetter(static_cast<uint8_t>(line[end])) ||
                                     isDigit(static_cast<uint8_t>(line[end]))))
            ++end;
        s.name = end > start ? line.substr(start, end - start) : r.tok.nameText;
        break;
    }
    case TK_ATOM:
    case TK_FUNCTOR:
    case TK_OPERATOR:
        if (!r.tok.atom) break;
        s.name = r.tok.atom->name;
        s.quoted = start < line.size() && line[start] == '\'';
        for (size_t p = static_cast<size_t>(std::max(1, r.inputPos)) - 1; p < line.size(); ++p) {
            if (line[p] == '(') s.call = true;
            if (line[p] != ' ') break;
        }
        break;
    default:
        break;
    }
    tokens_.push_back(std::move(s));
}

std::vector<ProgramWarning> Checker::run() {
    try {
        readText();
    } catch (const std::bad_alloc&) {
        // What was found so far stands; the run will meet the shortage itself.
    }
    std::stable_sort(out_.begin(), out_.end(), [](const ProgramWarning& a, const ProgramWarning& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return std::move(out_);
}

void Checker::readText() {
    RunSettings run;
    run.text = const_cast<reader::LineSource*>(&text_);  // the reader only reads it
    run.model = settings_.model;
    run.tokenWatch = this;
    configureRun(in_, run);
    RunMode mode;
    mode.markers = markersOfDigit(settings_.markers);
    in_.resetRun(mode);
    // The negation clauses every run reads first.
    defined_[cp("НЕ")] = {-1, 0};
    defined_["not"] = {-1, 0};
    for (;;) {
        in_.store.readingClauses = true;
        in_.store.setPermanent(false);
        const uint32_t mark = in_.store.storeMark();
        in_.keyboardQuery = false;
        std::string line;
        if (in_.pendingTextStart > 0) {
            line = in_.pendingText;
            firstOffset_ = in_.pendingTextStart - 1;  // plus that of the line it was read on
            in_.pendingText.clear();
            in_.pendingTextStart = 0;
        } else {
            if (in_.endOfText) break;
            firstLine_ = in_.nextLineIndex;
            firstOffset_ = 0;
            line = text_.line(in_.nextLineIndex);
            ++in_.nextLineIndex;
            if (in_.nextLineIndex > text_.lastLine()) in_.endOfText = true;
            const bool blank = line.find_first_not_of(' ') == std::string::npos;
            if (blank || in_.commentSet[static_cast<uint8_t>(line[0])] || onlyComment(line)) continue;
            if (line[0] == '&' || line[0] == '@' || line[0] == '$') line[0] = ' ';
        }
        firstNext_ = in_.nextLineIndex;
        in_.clauseFirstLine = line;
        in_.firstLineTaken = false;
        tokens_.clear();
        Node* head = in_.readClause();
        // What follows the dot continues the line the dot was on.
        if (in_.pendingTextStart > 0) {
            if (in_.nextLineIndex == firstNext_) {
                in_.pendingTextStart += firstOffset_;
            } else {
                firstLine_ = in_.nextLineIndex - 1;
            }
        }
        if (in_.hasError()) {
            // The run reports the error itself. A clause that did not parse may still be
            // meant to define its predicate: its first name is taken for one.
            if (in_.readPastEnd || in_.errorCode == kErrHeapSpent) break;
            // A capital where a variable was meant is often what the error is about ([_|List]).
            capitals();
            if (!in_.isQuery) {
                for (const Seen& t : tokens_) {
                    if (t.kind == TK_ATOM || t.kind == TK_OPERATOR) {
                        defined_.emplace(t.name, Head{t.line, t.column});
                        break;
                    }
                    if (t.kind == TK_QUERY) break;
                }
            }
        } else if (head) {
            clauseRead(head);
        }
        in_.store.releaseTo(mark);
        in_.errorCode = 0;
    }
    undefinedGoals();
}

void Checker::clauseRead(Node* head) {
    const bool query = in_.isQuery;
    drawingFree_.clear();
    if (query) {
        // Operators that clauses define become the run's once a query may have run them.
        applyOperators();
        for (Node* g = head; g; g = g->link) goal(g, true);
        applyOperators();
        variables();
        capitals();
        // The run drops what follows a query's dot on its line.
        in_.pendingText.clear();
        in_.pendingTextStart = 0;
        return;
    }
    int arity = 0;
    for (const Node* a = head->args; a; a = a->link) ++arity;
    const std::string& name = head->functor->name;
    Head place;
    for (Seen& t : tokens_) {
        if ((t.kind == TK_ATOM || t.kind == TK_OPERATOR) && t.name == name) {
            place = {t.line, t.column};
            t.used = true;
            break;
        }
    }
    defined_.emplace(name, place);
    firstDefined_.emplace(name, place);
    // Clauses of one predicate together: the second run of them is the warning's place.
    const std::string key = name + '/' + std::to_string(arity);
    if (key != lastKey_) {
        auto it = lastOf_.find(key);
        if (it != lastOf_.end() && !it->second.second) {
            warn(place.line, place.column,
                 cp("Клозы ") + shownName(name) + "/" + std::to_string(arity) +
                     cp(" разделены клозами других предикатов (предыдущий в строке ") +
                     lineNumber(it->second.first) + ")");
            it->second.second = true;
        }
    }
    auto& last = lastOf_[key];
    last.first = place.line;
    lastKey_ = key;
    for (Node* g = head->link; g; g = g->link) goal(g, false);
    variables();
    capitals();
}

// Variables met once, and two names the system takes for one, clause by clause.
void Checker::variables() {
    struct Use { std::string first; int count = 0; size_t at = 0; bool warned = false; };
    std::map<std::string, Use> uses;  // by the part of the name that counts
    for (size_t i = 0; i < tokens_.size(); ++i) {
        const Seen& t = tokens_[i];
        if (t.kind != TK_VAR || t.name == "_") continue;
        const std::string key = t.name.substr(0, kMaxVarName);
        Use& u = uses[key];
        if (u.count++ == 0) {
            u.first = t.name;
            u.at = i;
        } else if (t.name != u.first && !u.warned) {
            u.warned = true;
            warn(t.line, t.column,
                 cp("Переменные ") + u.first + cp(" и ") + t.name +
                     cp(" совпадают в первых 8 буквах: для системы это одна переменная"));
        }
    }
    // A query's variables are its answer: one met once there is asked for.
    if (in_.isQuery) return;
    for (const auto& [key, u] : uses) {
        if (u.count != 1 || u.first.compare(0, 2, "__") == 0 || drawingFree_.count(key)) continue;
        const Seen& t = tokens_[u.at];
        warn(t.line, t.column, cp("Переменная ") + t.name + cp(" встречается в клозе один раз"));
    }
}

// A name in Latin capitals where a variable was probably meant (X, Y1, List).
void Checker::capitals() {
    std::set<std::string> named;
    for (const Seen& t : tokens_) {
        if (t.kind != TK_ATOM || t.quoted || t.call || t.used || t.name.empty()) continue;
        if (t.name[0] < 'A' || t.name[0] > 'Z') continue;
        if (!named.insert(t.name).second) continue;
        warn(t.line, t.column, t.name + cp(" - атом, а не переменная: имена переменных начинаются с _"));
    }
}

void Checker::placeGoal(const std::string& name, int arity, bool inQuery) {
    Call c{name, 0, 0, inQuery, arity};
    Seen* best = nullptr;
    for (Seen& t : tokens_) {
        if (t.used || t.name != name || (t.kind != TK_ATOM && t.kind != TK_OPERATOR)) continue;
        if (!best) best = &t;
        if (t.call == (arity > 0) || t.kind == TK_OPERATOR) {
            best = &t;
            break;
        }
    }
    if (best) {
        best->used = true;
        c.line = best->line;
        c.column = best->column;
    } else if (!tokens_.empty()) {
        c.line = tokens_.front().line;
        c.column = tokens_.front().column;
    }
    calls_.push_back(std::move(c));
}

// A goal of a clause body or a query, and the goals inside it that the built-ins call.
void Checker::goal(Node* g, bool inQuery) {
    if (!g) return;
    switch (g->kind) {
    case NK_ATOM:
        placeGoal(g->atom->name, 0, inQuery);
        return;
    case NK_STRUCT:
    case NK_STRUCT_V: {
        int arity = 0;
        for (const Node* a = g->args; a; a = a->link) ++arity;
        placeGoal(g->functor->name, arity, inQuery);
        // The negation clauses call their argument.
        if (arity == 1 && (g->functor->name == cp("НЕ") || g->functor->name == "not"))
            goal(g->args, inQuery);
        return;
    }
    case NK_BUILTIN:
    case NK_BUILTIN_V:
        break;
    default:
        return;  // a variable: what it calls is known only at run time
    }
    switch (g->code) {
    case kBiCall:
        for (Node* a = g->args; a; a = a->link) goal(a, inQuery);
        break;
    case kBiAnd:
    case kBiOr:
        if (g->args) {
            goal(g->args, inQuery);
            goal(g->args->link, inQuery);
        }
        break;
    case kBiAssert:
    case kBiAsserta:
    case kBiAssertz:
        asserted(g->args, inQuery);
        break;
    case kBiConsult:
        consults_ = true;
        break;
    case kBiPixel:
    case kBiLine:
    case kBiRectangle:
    case kBiCircle:
    case kBiFloodFill:
        // An unbound coordinate draws across the whole screen: a variable met once is meant.
        for (const Node* a = g->args; a; a = a->link)
            if (a->kind == NK_CVAR) drawingFree_.insert(in_.varNames[a->varno]);
        break;
    case kBiOp: {
        const Node* p = g->args;
        const Node* type = p ? p->link : nullptr;
        const Node* name = type ? type->link : nullptr;
        if (p && p->kind == NK_INT && type->kind == NK_ATOM && name && name->kind == NK_ATOM)
            opsSeen_.push_back({p->ival, type->atom->name, name->atom->name});
        break;
    }
    default:
        break;
    }
}

// The clause an assert adds: its head is defined from then on, its body goals are goals.
void Checker::asserted(Node* t, bool inQuery) {
    if (!t) return;
    switch (t->kind) {
    case NK_ATOM:
        assertedNames_.insert(t->atom->name);
        return;
    case NK_STRUCT:
    case NK_STRUCT_V:
        assertedNames_.insert(t->functor->name);
        return;
    case NK_BUILTIN:
    case NK_BUILTIN_V:
        if (t->code == kBiNeck && t->args) {
            Node* head = t->args;
            if (head->kind == NK_ATOM) assertedNames_.insert(head->atom->name);
            else if (head->kind == NK_STRUCT || head->kind == NK_STRUCT_V)
                assertedNames_.insert(head->functor->name);
            else if (head->kind == NK_CVAR) assertsAny_ = true;
            goal(head->link, inQuery);
        }
        return;
    default:
        assertsAny_ = true;  // a clause made at run time
        return;
    }
}

void Checker::applyOperators() {
    for (const OpCall& op : opsSeen_)
        in_.defineOperator(op.priority, op.type, in_.intern(op.name));
    opsSeen_.clear();
    in_.errorCode = 0;
}

std::vector<NameCandidate> Checker::candidates() const {
    std::vector<NameCandidate> c;
    for (const auto& [name, place] : defined_) c.push_back({name, -1});
    for (const std::string& name : assertedNames_) c.push_back({name, -1});
    for (int slot = 1; slot <= kBuiltinSlots; ++slot) {
        const BuiltinSlot& s = in_.builtins[slot];
        const int number = slot > kEnglishSlotOffset ? slot - kEnglishSlotOffset : slot;
        if (!s.nameAtom || number == kBiNegation ||
            (number >= kBiFirstFunction && number <= kBiLastFunction))
            continue;
        c.push_back({s.nameAtom->name, s.arity});
    }
    return c;
}

void Checker::undefinedGoals() {
    // Clauses from a file, or made at run time, may define anything.
    if (consults_ || assertsAny_) return;
    const std::vector<NameCandidate> near = candidates();
    std::set<std::pair<std::string, int32_t>> told;  // a name once on each line
    for (const Call& c : calls_) {
        if (assertedNames_.count(c.name)) continue;
        auto it = defined_.find(c.name);
        if (it != defined_.end()) {
            // A query in the text runs as it is read: clauses below it are not there yet.
            if (!c.inQuery || it->second.line < c.line ||
                (it->second.line == c.line && it->second.column < c.column))
                continue;
            if (!told.insert({c.name, c.line}).second) continue;
            warn(c.line, c.column,
                 cp("Запрос вызывает ") + shownName(c.name) +
                     cp(" раньше, чем прочитаны его клозы (строка ") + lineNumber(it->second.line) + ")");
            continue;
        }
        if (!told.insert({c.name, c.line}).second) continue;
        std::string text = cp("Нет правила или факта с именем ") + shownName(c.name);
        const std::string suggestion = didYouMean(nearNames(c.name, c.arity, near));
        if (!suggestion.empty()) text += ". " + suggestion;
        warn(c.line, c.column, std::move(text));
    }
}

}  // namespace

std::vector<ProgramWarning> checkProgram(const reader::LineSource& text, const CheckSettings& settings) {
    auto checker = std::make_unique<Checker>(text, settings);
    return checker->run();
}


}  // namespace korventa
