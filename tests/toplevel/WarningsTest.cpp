// The program check over texts that test where it reads as a run reads: places after a dot on
// the same line and in clauses over several lines, comment lines by the markers, what a query
// drops, and what keeps a goal from being called undefined; and the near names it offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Cp866.h"
#include "toplevel/Warnings.h"

namespace korventa {
namespace {

std::string cp(const std::string& utf8) { return platform::utf8ToCp866(utf8); }

class Text final : public reader::LineSource {
public:
    explicit Text(const std::vector<std::string>& utf8) {
        for (const std::string& l : utf8) lines_.push_back(cp(l));
    }
    int32_t lastLine() const override { return static_cast<int32_t>(lines_.size()) - 1; }
    const std::string& line(int32_t i) const override { return lines_[static_cast<size_t>(i)]; }
    int32_t roomLines() const override { return 2937; }

private:
    std::vector<std::string> lines_;
};

// Each warning as "LINE:COLUMN TEXT" (from 0), in UTF-8.
std::vector<std::string> check(const std::vector<std::string>& text, char markers = '0') {
    Text t(text);
    CheckSettings settings;
    settings.markers = markers;
    std::vector<std::string> out;
    for (const ProgramWarning& w : checkProgram(t, settings))
        out.push_back(std::to_string(w.line) + ":" + std::to_string(w.column) + " " +
                      platform::cp866ToUtf8(w.text));
    return out;
}

using List = std::vector<std::string>;

TEST(ProgramCheck, PlacesAreThoseOfTheTextAsTheRunReadsIt) {
    // A clause after another's dot on the same line, one over three lines, and the line the
    // dot of a long clause ends on.
    EXPECT_EQ(check({"a. b(_X).", "c(_A,", "  _B) :-", "  c(_A, _A). d(_Y)."}),
              (List{"0:5 Переменная _X встречается в клозе один раз",
                    "2:2 Переменная _B встречается в клозе один раз",
                    "3:15 Переменная _Y встречается в клозе один раз"}));
    // Comment lines: "%" always; "&" unless its marker is on, and then it is read as a blank.
    const List text = {"% p(_X).", "& q(_Y).", "  r(_Z). %% s(_W)."};
    EXPECT_EQ(check(text, '0'), (List{"2:4 Переменная _Z встречается в клозе один раз"}));
    EXPECT_EQ(check(text, '1'), (List{"1:4 Переменная _Y встречается в клозе один раз",
                                      "2:4 Переменная _Z встречается в клозе один раз"}));
    // What follows a query's dot on its line is dropped by the run: nothing there is read.
    EXPECT_EQ(check({"?- ПС. p(_X).", "q."}), List{});
}

TEST(ProgramCheck, UndefinedGoalsOnlyWhereNoClauseCanComeFrom) {
    struct Case { const char* why; List text; List expected; };
    const Case cases[] = {
        {"a plain undefined goal", {"p :- q."}, {"0:5 Нет правила или факта с именем q"}},
        {"consult may bring any clause", {"p :- ЗАГРУЗ('X.PRO'), q."}, {}},
        {"a clause asserted from a variable", {"p(_C) :- ДОБ(_C), q."}, {}},
        {"asserted with a body, whose goals count", {"p :- assertz((q :- r)), q."},
         {"0:19 Нет правила или факта с именем r"}},
        {"an operator a query defines", {"?- op(700, xfx, '=> ').", "p :- a => b."},
         {"1:7 Нет правила или факта с именем =>"}},
        {"a clause that does not parse still names its predicate", {"p :- q.", "q :- ) ."}, {}},
        {"a predicate of another arity is still there at run time", {"p :- q(1).", "q."}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(check(c.text), c.expected) << c.why;
}

TEST(ProgramCheck, FreeCoordinatesOfDrawingsAreMeant) {
    // An unbound coordinate draws across the screen; a colour returned and never used is not.
    EXPECT_EQ(check({"p :- ТОЧКА(_X, 100, 4), ЛИНИЯ(_A, 1, _B, 2, 3), ЦВЕТ(_F, 0)."}),
              (List{"0:53 Переменная _F встречается в клозе один раз"}));
}

TEST(NearNames, EditDistanceByLengthCaseAndArity) {
    const std::vector<NameCandidate> names = {
        {cp("ПС"), 0}, {"write", 1}, {"nl", 0}, {"length", 2}, {cp("печатать"), -1},
        {"p", -1}, {"pq", -1}, {"lenght", 3},
    };
    struct Case { std::string name; int arity; std::vector<std::string> expected; };
    const Case cases[] = {
        {cp("пс"), 0, {cp("ПС")}},          // the other case, even for a short name
        {"ps", 0, {}},                       // short names: nothing but their other case
        {"q", -1, {}},
        {"wirte", 1, {"write"}},             // two letters swapped count once
        {"writ", 1, {"write"}},
        {"lengt", 2, {"length", "lenght"}},  // the same arity first
        {cp("печать"), 1, {cp("печатать")}},
        {"nl", 0, {}},                       // the name itself is no suggestion
        {"xyzzy", 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearNames(c.name, c.arity, names), c.expected) << platform::cp866ToUtf8(c.name);
    EXPECT_EQ(platform::cp866ToUtf8(didYouMean({"a", "b", "c"})), "Может быть, имелось в виду a, b или c?");
    EXPECT_EQ(didYouMean({}), "");
}

}  // namespace
}  // namespace korventa
