/*
 * Checks how source text becomes tokens, terms and clauses, mostly by tables of input and expected
 * result. The tokenizer tests use scan, which sets the reader's fields by hand and pulls tokens
 * until the end or an error. The parser and clause tests call read on the test interpreter: a null
 * result means the text was refused, and errorCode then holds the reason. Table cases get a fresh
 * interpreter each, so atoms and errors of one cannot affect the next.
 */
#include <gtest/gtest.h>

#include "../support/TestInterpreter.h"

namespace korventa {
namespace {

using testing::TestInterpreter;
using namespace term;

// Tokens of one line: each as kind and, for numbers, the value.
struct TokenCase {
    const char* text;
    std::vector<std::pair<int, double>> tokens;
};

// Sets back by hand the state a token depends on, so one interpreter can scan several lines in
// turn without a bracket depth or error carried over.
std::vector<std::pair<int, double>> scan(TestInterpreter& t, const std::string& text) {
    Interpreter& in = *t.in;
    // The added dot gives TK_END, which ends the loop for a good line; the blank keeps it apart
    // from the last token.
    in.clauseFirstLine = platform::utf8ToCp866(text + " .");
    in.firstLineTaken = false;
    in.fromEditor = true;
    in.endOfText = true;
    in.inputLine.assign(1, ' ');
    in.inputPos = 1;
    in.curChar = ' ';
    in.prevKind = TK_OTHER;
    in.bracketDepth = 0;
    in.errorCode = 0;
    std::vector<std::pair<int, double>> out;
    for (;;) {
        in.nextToken();
        if (in.hasError()) {
            // An error closes the list as its negated code, so {-60, 0} in a table means error 60.
            out.emplace_back(-in.errorCode, 0);
            break;
        }
        if (in.tok.kind == TK_END) break;
        // The value depends on the kind: the number itself for numbers, otherwise the token's
        // code, such as 103 for the operator =.
        double v = in.tok.kind == TK_INT ? in.tok.intValue : in.tok.kind == TK_REAL ? in.tok.realValue
                                                                                      : in.tok.code;
        out.emplace_back(in.tok.kind, v);
    }
    return out;
}

TEST(Tokenizer, NumbersAndNames) {
    // Only a capital E followed by an exponent makes a real: 12e3 is 12 and an atom. Integers wrap
    // at 16 bits, so 65535 reads as -1. A comma is TK_ARGSEP inside a functor's brackets but
    // operator 112 inside plain ones. Ten open brackets pass, the next gives error 60.
    const TokenCase cases[] = {
        {"12E3", {{TK_REAL, 12000}}},
        {"12Ea", {{TK_INT, 12}, {TK_ATOM, 0}}},
        {"12e3", {{TK_INT, 12}, {TK_ATOM, 0}}},
        {"1E-2", {{TK_REAL, 0.01}}},
        {"65535", {{TK_INT, -1}}},
        {"40000.5", {{TK_REAL, 40000.5}}},
        {".5", {{TK_REAL, 0.5}}},
        // Real literals are the doubles their digits spell.
        {"0.75", {{TK_REAL, 0.75}}},
        {"0.3", {{TK_REAL, 0.3}}},
        {"0.05", {{TK_REAL, 0.05}}},
        {"7", {{TK_INT, 7}}},
        {"nl", {{TK_FUNCTOR, 13}}},
        {"'#nl'", {{TK_ATOM, 0}}},
        {"'nl'", {{TK_FUNCTOR, 13}}},
        {"write", {{TK_FUNCTOR, 16}}},
        {"ВЫВОД", {{TK_FUNCTOR, 16}}},
        {"ложь", {{TK_ATOM, 0}}},
        {"_Abcdefghij", {{TK_VAR, 0}}},
        {"a =.. b", {{TK_ATOM, 0}, {TK_OPERATOR, 111}, {TK_ATOM, 0}}},
        {"a=b", {{TK_ATOM, 0}, {TK_OPERATOR, 103}, {TK_ATOM, 0}}},
        {"X mod Y", {{TK_ATOM, 0}, {TK_OPERATOR, 117}, {TK_ATOM, 0}}},
        {"a =- b", {{TK_ATOM, 0}, {-2, 0}}},
        {"a\tb", {{TK_ATOM, 0}, {-2, 0}}},
        {"f(a, b)", {{TK_ATOM, 0}, {TK_LPAREN, 0}, {TK_ATOM, 0}, {TK_ARGSEP, 0}, {TK_ATOM, 0},
                     {TK_RPAREN, 0}}},
        {"(a, b)", {{TK_LPAREN, 0}, {TK_ATOM, 0}, {TK_OPERATOR, 112}, {TK_ATOM, 0},
                    {TK_RPAREN, 0}}},
        {"f(a :- b)", {{TK_ATOM, 0}, {TK_LPAREN, 0}, {TK_ATOM, 0}, {-61, 0}}},
        {"((((((((((( a", {{TK_LPAREN, 0}, {TK_LPAREN, 0}, {TK_LPAREN, 0}, {TK_LPAREN, 0},
                           {TK_LPAREN, 0}, {TK_LPAREN, 0}, {TK_LPAREN, 0}, {TK_LPAREN, 0},
                           {TK_LPAREN, 0}, {TK_LPAREN, 0}, {-60, 0}}},
    };
    for (const TokenCase& c : cases) {
        TestInterpreter t;
        EXPECT_EQ(scan(t, c.text), c.tokens) << c.text;
    }
}

TEST(Tokenizer, LongNamesAreCutAndLongQuotedAtomsRefused) {
    TestInterpreter t;
    std::string name85(85, 'a');
    scan(t, name85);
    // Relies on the end token leaving tok.atom as the name before it set it.
    EXPECT_EQ(t.in->tok.atom->name, std::string(80, 'a'));
    EXPECT_EQ(scan(t, "'" + std::string(81, 'q') + "'"), (std::vector<std::pair<int, double>>{{-5, 0}}));
    EXPECT_EQ(scan(t, "'" + std::string(80, 'q') + "'"),
              (std::vector<std::pair<int, double>>{{TK_ATOM, 0}}));
}

TEST(Parser, ShapesOfTerms) {
    // Brackets in the shown text give the grouping: the product binds first in 1 + 2 * 3, and a -
    // b - c groups to the left. Variables appear as numbers in order of first use, a list's bar as
    // '!', and a string as the list of its character codes.
    const std::pair<const char*, const char*> cases[] = {
        {"?- x(f(a, g(b), [c, d])).", "x(f(a,g(b),[c,d]))"},
        {"?- x(1 + 2 * 3).", "x((1 +  (2 *  3)))"},
        {"?- x(1 * 2 + 3).", "x(((1 *  2) +  3))"},
        {"?- x(a - b - c).", "x(((a -  b) -  c))"},
        {"?- x(a = b = c).", "x(a =  b =  c)"},
        {"?- x([a | _T], [], \"ab\").", "x([a!_1],[],[97,98])"},
        {"?- x((a, b)).", "x((a ,  b))"},
        // A built-in name without brackets is an operand at once.
        {"?- (nl ; write(x)).", "nl() ;  write(x)"},
        {"?- (_X = 1, ! ; _X = 2).", "(_1 =  1 ,  '!'()) ;  _1 =  2"},
        {"?- ВЫП(a, b).", "ВЫП(a(),b())"},
    };
    for (const auto& [text, shown] : cases) {
        TestInterpreter t;
        Node* head = t.read(text);
        ASSERT_NE(head, nullptr) << text << " error " << t.in->errorCode;
        EXPECT_EQ(t.show(head), shown) << text;
    }
}

TEST(Parser, ErrorsAndRecovery) {
    // The same text can be right or wrong by its place: write(x) is refused as a clause head, and
    // a :- b as a query. The long case has 51 arguments and gives error 3.
    const std::pair<const char*, int> cases[] = {
        {"?- write.", 10},    {"a b.", 50},          {"a :- b :- c.", 50},
        {"?- a :- b.", 50},   {"f(a | b).", 8},      {"x([a, b | c]).", 99},
        {"f(a].", 61},        {"x(a) :- 5.", 6},     {"5 :- a.", 6},
        {"write(x) :- a.", 6}, {"?- write(x), _X.", 6}, {"x(a +).", 7},
        {"x(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,"
         "31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51).",
         3},
    };
    for (const auto& [text, code] : cases) {
        TestInterpreter t;
        EXPECT_EQ(t.read(text), nullptr) << text;
        EXPECT_EQ(t.in->errorCode, code) << text;
    }
}

TEST(Parser, RejectedLineForgetsItsAtoms) {
    TestInterpreter t;
    // The name is read before the second x makes the line wrong, so the refusal has to take the
    // atom out again. The accepted clause below proves that find does see the atom when it is
    // kept.
    ASSERT_EQ(t.read("newatom(x) x."), nullptr);
    EXPECT_EQ(t.in->atoms.find("newatom"), nullptr);
    ASSERT_NE(t.read("newatom(x)."), nullptr);
    EXPECT_NE(t.in->atoms.find("newatom"), nullptr);
}

TEST(Clause, VariablesAndMarking) {
    TestInterpreter t;
    Node* head = t.read("p(_X, _Y, _X) :- _X is 1 + 2, write(_X), q.");
    ASSERT_NE(head, nullptr);
    // The second _X is the same variable as the first, so p has two, not three.
    EXPECT_EQ(t.in->queryVarCount, 2);
    EXPECT_EQ(head->kind, NK_STRUCT_V);
    // The goals hang on link in the order written: is, write, q.
    Node* isGoal = head->link;  // the body follows the head until the clause is stored
    EXPECT_EQ(isGoal->kind, NK_BUILTIN);  // the assignment reads its variables through the frame
    EXPECT_EQ(isGoal->link->kind, NK_BUILTIN_V);
    EXPECT_EQ(isGoal->link->link->kind, NK_STRUCT);
    Node* fact = t.read("ДОБ(fact).");
    EXPECT_EQ(fact, nullptr);  // a built-in head is a query's privilege
    Node* q = t.read("?- ДОБ(fact).");
    ASSERT_NE(q, nullptr);
    // The _V kind is given here although the goal has no variable, so it does not stand for
    // variables alone.
    EXPECT_EQ(q->kind, NK_BUILTIN_V);
    Node* anon = t.read("p(_, _).");
    ASSERT_NE(anon, nullptr);
    // Each _ is a variable of its own, and the count starts again with every clause.
    EXPECT_EQ(t.in->queryVarCount, 2);
}

}  // namespace
}  // namespace korventa
