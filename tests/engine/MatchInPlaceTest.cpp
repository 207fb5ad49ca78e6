// The solver's short cuts — heads and goals matched on their clause text, heads passed over by
// their first argument, comparisons decided without a copy, expressions evaluated without their
// operand nodes — against the literal copies: each program runs both ways, and the screens
// (answers, inference counts, error reports) and the registries must come out the same,
// including the point where a registry fills.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../support/BothWays.h"

namespace korventa {
namespace {

using testing::Outcome;
using testing::runProgram;

using testing::Case;

// Each row holds a name, the program as the strings it is entered by, and a short text. A clause
// may run over several strings and ends at its period, and the clauses stand before the queries
// that need them. Numbers are picked at the edges of 16-bit integers: 32767 + 1 and 200 * 200 =
// 40000 both leave that range. In the three rows with 311, the error the store raises at its
// threshold, the counts 250, 230 and 230 decide how far the registry fills, so lowering one can
// leave the limit unreached.
const Case kCases[] = {
    {"lists",
     {"app([],_L,_L).", "app([_H|_T],_L,[_H|_R]) :- app(_T,_L,_R).",
      "nrev([],[]).", "nrev([_H|_T],_R) :- nrev(_T,_RT), app(_RT,[_H],_R).",
      "?- nrev([1,2,3,4,5,6,7,8,9,10],_R), write(_R), nl.",
      "?- app(_X,_Y,[a,b,c]), write(_X + _Y), nl, fail.",
      "?- app(_X,[c],[a,b,c])."},
     "логических выводов"},
    {"first arguments of every kind",
     {"k(0,kint). k(1,kone). k(a,katom). k(f(_X),kf1). k(f(_X,_Y),kf2). k([],knil).",
      "k([_|_],kcons). k(2.5,kreal). k(_,kany).",
      "t(_X) :- k(_X,_K), write(_K), write(' '), fail.", "t(_).",
      "?- t(1), t(a), t(f(b)), t(f(b,c)), t([]), t([q]), t(2.5), t(zz), t(_), nl.",
      "?- k(_A,kone), k(f(_B,_C),_D), write(_A + _D), nl."},
     "kone"},
    {"goal text against head text",
     {"p(f(_X,g(_Y)),_X,[_Y|_T],_T).", "p(h,h,[],[]).",
      "q(_Z) :- p(f(1,g(2)),_A,[_B,3],_Z), write(_A-_B), nl.",
      "r(_U) :- p(_U,_U,_L,_L).", "eq(_X,_X).",
      "?- q(_Z), write(_Z), nl.", "?- r(_U), write(_U), nl.",
      "?- eq(f(_A,b),f(a,_B)), write(_A+_B), nl.", "?- eq(1,2)."},
     "Нет"},
    {"comparisons and evaluation",
     {"c(_X,_Y) :- _X < _Y, write(lt), nl.", "c(_X,_Y) :- _X == _Y, write(same), nl.",
      "c(_X,_Y) :- _X \\== _Y, _Z is _X * 2 + _Y mod 3 - 7 / 2, write(_Z), nl.",
      "?- c(1,2), c(3,3), c(5,4), c(2.5,1).", "?- c(a,b).", "?- c(_U,_V).",
      "?- _X is 5 / 0.", "?- _Y is _Q + 1.",
      "?- _A is 32767 + 1, _B is 3 - 5, _C is 7 mod 3, 2 is 1 + 1, write(_A/_B/_C), nl.",
      "?- _D is 7 mod 0.", "?- a is 1 + 1.", "?- 3 is 1 + 1."},
     "Ошибка"},
    {"simple assignments",
     {"a(_X,_Y) :- _S is _X + _Y, _D is _X - _Y, _P is _X * _Y, _Q is _X / _Y,",
      "  write(_S/_D/_P/_Q), nl.",
      "m(_X,_Y) :- _M is _X mod _Y, write(_M), nl.", "n(_X,_Y) :- _Y is 0 - _X.",
      "f(_X,_Y) :- _Y is _X + 1.", "g(_V) :- _V is 2 + 3.5.",
      "k(_L) :- _L = [_E,_F], _E is 3 * 3, _F is _E - 0.5.",
      "r(_N) :- _N > 0, _M is _N - 1, r(_M).", "r(0).",
      "h(_X,_Y,_Z) :- _A is (_X + _Y) * _Z, _B is _X * 100.0 / _Y,",
      "  _C is (_X - 1) * (_Y + 2) - _Z mod 3, _D is ((_X + 1) * 2 + 3) * 4,",
      "  _E is (((_X + 1) + 1) + 1) + _Z, write(_A/_B/_C/_D/_E), nl.",
      "?- h(1,2,3), h(300,200,7), h(2.5,2,1).",
      "?- n(7,_A), n(32767,_B), n(3,_C), a(_A,3), a(2.5,2), a(3,0.5), a(32767,1),",
      "   a(200,200), a(_B,_C).",
      "?- m(7,3), n(7,_D), m(_D,3), n(3,_C), m(7,_C), f(1,2).",
      "?- f(2.5,_W), f(_W,_Z), write(_W/_Z), nl, g(_V), write(_V), nl.",
      "?- k(_L), write(_L), nl, r(200).", "?- f(1,3).", "?- f(1,2.0).", "?- g(5.5).",
      "?- m(1,0)."},
     "134"},
    {"the registry fills through simple assignments",
     {"s(0).",
      "s(_N) :- _N > 0, _A is _N + 1, _B is _A * 2, _C is _B - 3, _D is _C mod 7,",
      "  _E is _D + _A, _F is _E * 1.5, _G is _F - _E, _H is _G / 2, _I is _H + _A,",
      "  _J is _I * _B, _K is _J - _C, _L is _K + _D, _O is _L * 2, _P is _O - _F,",
      "  _Q is (_P + 1) * 2 - _A / 4, _M is _N - 1, write(_N), write(' '), s(_M), write(_Q).",
      "?- s(250)."},
     "311"},
    {"the registry fills while heads are copied into",
     {"grow(_L,0,_L).",
      "grow(_L,_N,_R) :- _N > 0, _M is _N - 1,",
      "  grow([f(_N,g(_M,h(_N)),[_M,_N,_M]),f(_M,g(_N,h(_M)),[_N,_M,_N]),",
      "        f(_N,g(_M,h(_N)),[_M,_N,_M]),f(_M,g(_N,h(_M)),[_N,_M,_N])|_L],_M,_R).",
      "?- grow([],230,_R)."},
     "311"},
    {"the registry fills near a large goal",
     {"v(_).", "w(0).",
      "w(_N) :- _N > 0, v([_N,_N,_N,_N,_N,_N,_N,_N,_N,_N,_N,_N,_N,_N,_N,_N,_N,_N,_N,_N]),",
      "  _M is _N - 1, w(_M), v(_N).",
      "?- w(230)."},
     "311"},
    {"heads of every shape",
     {"s(f(_X,_X),_X,_X).", "s(f(_X,_Y),_Y).", "s(g(_A,2.5,b),[_A|_T],_T).", "s(h(_P,k(_Q)),_Q,_P).", "s(e(),z,z).",
      "u([_H|_T],_H,_T).", "u(p(_H,q,_H),_H,[]).",
      "t(_W) :- s(_W,_Y,_Z), write(_W/_Y/_Z), write(' '), fail.", "t(_).",
      "?- t(_), nl.",
      "?- t(f(1,1)), t(f(1,2)), t(f(_,3)), t(f(a)), t(f(a,b,c)), t(g(1,2.5,b)), nl.",
      "?- t(g(1,2.6,b)), t(g(_,_,_)), t(h(1,k(2))), t(h(_,_)), t(e()), t(e), nl.",
      "?- call(s(f(_M,_N),_O,_P)), write(_M/_N/_O/_P), nl.",
      "?- s(g(_M,_R,_S),[1,2],_U), write(_M/_R/_S/_U), nl.",
      "?- s(g(1,2.5,b),[1|_V],[x]), write(_V), nl.",
      "?- s(_G,_,_), write(_G), write(' '), fail.",
      "?- u([1,2],_X,_Y), u(_L,a,[]), u(p(3,q,3),_Z,_), u(p(3,q,4),_,_), write(_X/_Y/_L/_Z), nl.",
      "?- s(ВЫЧ(1+1),_V,_W)."},
     "логических выводов"},
    {"goal variables that heads build into",
     {"b([_H|_R],_H,_R).", "b(f(_A,_A),_A,z).", "e(1 + _K,_K).",
      "z(_X) :- b(_X,1,_), fail.", "z(_X) :- _X = foo, write(_X), nl.",
      "w(_X) :- b(_X,_Y,_Z), write(_X/_Y/_Z), write(' '), fail.", "w(_).",
      "?- z(_X).", "?- w([1]), w(f(2,2)), w(f(2,3)), nl.",
      "?- b(_P,a,[]), b(_P,_Q,_S), write(_P/_Q/_S), nl.",
      "?- e(_E,2), _V is _E, _E = _F + _G, write(_V/_F/_G), nl.",
      "?- b(_L,_M,_N), _L = [c|_], write(_M), nl."},
     "foo"},
    {"heads passed over where the clauses of predicates interleave",
     {"k(1,a).", "j(1).", "k(2,b).", "j(2).", "k(3,c).", "k(4,d).",
      "?- assertz(k(5,e)), asserta(k(6,f)), assertz(j(3)), assertz(k(7,g)).",
      "?- k(3,_X), k(4,_Y), k(1,_Z), write(_X/_Y/_Z), nl.",
      "?- k(5,_A), k(6,_B), k(7,_C), write(_A/_B/_C), nl.", "?- k(8,_).",
      "?- retract(k(2,b)), retract(k(6,_)), k(3,_X), k(7,_Y), write(_X/_Y), nl.",
      "?- k(_K,_V), write(_K-_V), write(' '), fail."},
     "/  g)"},
    {"nested heads",
     {"d(f(g(h(_X),[_X,[_Y|_Z]]),_Y),_Z,k(1 + _X,2.5)).",
      "d(f(g(h(a,b),_L),_L),_L,k(_,_)).",
      "l([[_A,_B]|_R],_A-_B,_R).", "l([[_A]|_],_A,[]).",
      "[_H|_T] :- write(dot(_H,_T)), nl.",
      "t(_G) :- d(_G,_Z,_K), write(_G/_Z/_K), write(' '), fail.", "t(_).",
      "m(_X) :- d(f(g(h(1),[1,[2,3,4]]),2),_Z,_K), write(_Z/_K), nl,",
      "  d(f(g(h(_X),[_X,[_Y]]),_Y),_W,_V), write(_X/_Y/_W/_V), nl.",
      "?- t(_), nl.",
      "?- t(f(g(h(1),[1,[2,3]]),2)), t(f(g(h(1),[2,[2]]),2)), t(f(g(h(1,2),_),_)), nl.",
      "?- t(f(g(h(a,b),[q]),[q])), t(f(g(h(_),[_,[_|_]]),_)), t(f(g(h(a),[a,[]]),_)), nl.",
      "?- m(7).", "?- d(f(g(_P,[_Q,[_R,_S|_U]]),_R),[5,6],k(_V,_W)), write(_P/_Q/_R/_S/_U/_V/_W), nl.",
      "?- l([[1,2],[3]],_P,_R), l(_R,_Q,_S), write(_P/_Q/_S), nl.",
      "?- l(_L,x-y,[]), write(_L), nl, l([[1,2,3]],_,_).",
      "?- _L = [_|_], call(_L).", "?- call([a,b])."},
     "логических выводов"},
    {"backtracking and cut",
     {"m(1). m(2). m(3).", "n(_X) :- m(_X), _X > 1, !.", "n(9).",
      "o(_X,_Y) :- m(_X), m(_Y), _X \\== _Y.",
      "?- n(_X), write(_X), nl.", "?- o(_X,_Y), write(_X/_Y), write(' '), fail.", "?- o(3,3)."},
     "логических выводов"},
};

TEST(MatchInPlace, GivesWhatTheLiteralCopiesGive) {
    // The cases share nothing but this call, so a new one needs only its own row in the table.
    for (const Case& c : kCases) testing::expectSameBothWays(c);
}

// A run stopped after N unifications stops where the literal copies stop it, whatever N: every
// way of matching a head counts as its literal unification (head variables, constants, heads
// passed over by their first argument, lists built into goal variables and compared again,
// nested structures against clause text and against run-time terms).
TEST(MatchInPlace, AStopAfterNUnificationsStrikesWhereTheLiteralCopiesStop) {
    // m has no clause that ends its recursion, so the stop cuts the run short. Each round mixes
    // the kinds of matching: k(5) must get past four heads, app first builds [a,b,c] into _X and
    // the next goal compares it, then app runs backwards to split that list. n(f(g(1),[1,2,3]),_Z)
    // matches clause text and gives _Z = 2, while n(_W,5) builds a structure that n(_V,_U) then
    // meets as a run-time term, giving _U = 5.
    const std::vector<std::string> program = {
        "q(_X,_Y).", "k(1). k(2). k(3). k(4). k(5).",
        "app([],_L,_L).", "app([_H|_T],_L,[_H|_R]) :- app(_T,_L,_R).",
        "n(f(g(_A),[_A,_B|_C]),_B).",
        "m(_N) :- write(_N), write(' '), q(a,b), k(5),",
        "  app([a,b],[c],_X), _X = [a,b,c], app(_Y,[c],_X),",
        "  n(f(g(1),[1,2,3]),_Z), n(_W,5), _V = _W, n(_V,_U),",
        "  _M is _N + 1, m(_M).",
        "?- m(1)."};
    // Going up by one lets the stop fall on each successive unification; a larger step could jump
    // over the one that is miscounted.
    for (uint64_t n = 1; n <= 400; ++n) {
        // The program is the same for both runs and so is n; the second argument alone chooses
        // between the literal copies (true) and the short cuts (false).
        Outcome literal = runProgram(program, true, n);
        Outcome quick = runProgram(program, false, n);
        // ASSERT ends the test at the smallest n that differs. That n leads to the first
        // unification counted differently; larger values would mostly repeat the same difference.
        ASSERT_EQ(quick.screen, literal.screen) << "stopped after " << n;
        // Compared on its own, because two runs can print the same screen and still differ here.
        ASSERT_EQ(quick.blocks, literal.blocks) << "stopped after " << n;
    }
}

// A functor of many clauses is indexed by its first argument: the same candidates are tried,
// the same heads passed over and counted, also while clauses are added at either end and
// removed between the lookups, and while a goal holds a removed clause.
TEST(MatchInPlace, TheFirstArgumentIndexGivesWhatTheLiteralCopiesGive) {
    // The clauses go in first and the queries after them, in one program, so every query works on
    // what the earlier ones have added or removed.
    std::vector<std::string> program;
    // Taking i modulo 30 gives each key three turns in 90 clauses, far apart from each other: k7
    // comes from i = 7, 37 and 67. Multiples of 13 drop the key for a variable, so f(_, any13)
    // stands among the candidates for any key, and its place between the keyed clauses must be
    // kept.
    for (int i = 1; i <= 90; ++i) {
        std::string k = "k";
        k += std::to_string(i % 30);  // appended: GCC 12 warns falsely (-Wrestrict) of "k" + temp
        // Ground facts, heads holding variables (tried as copies in the literal mode), and
        // heads of key 0 (a variable first) among them.
        if (i % 13 == 0) program.push_back("f(_, any" + std::to_string(i) + ").");
        else if (i % 3 == 0) program.push_back("f(" + k + ", _Y) :- _Y = v" + std::to_string(i) + ".");
        else program.push_back("f(" + k + ", " + std::to_string(i) + ").");
    }
    // The order of these queries matters. In the one that adds late, f(k12, _V) first gives v12
    // and waits with f(_, any13) as its next candidate. retract(f(k13, _)) then matches that very
    // clause, since its variable head accepts k13 and it stands before f(k13, 43). The goal is
    // thus left holding a removed clause when fail sends control back to it.
    for (const char* q : {
             "?- f(k7, _V), write(_V), write(' '), fail.",
             "?- f(k29, _V), f(k1, _W), !, f(k0, _U), write(_V/_W/_U), write(' '), fail.",
             "?- f(nokey, _V).",
             "?- asserta(f(k7, front)), f(k7, _V), write(_V), write(' '), fail.",
             "?- retract(f(k7, _)), f(k8, _V), f(k9, _W), !, f(k11, _T), write(_V/_W/_T), fail.",
             "?- f(k12, _V), write(_V), write(' '), _V = v12, retract(f(k13, _)), assert(f(k12, late)), fail.",
             "?- f(k12, _V), write(_V), write(' '), fail.",
             "?- retract(f(k13, 13)), f(k13, _V), write(_V), write(' '), fail.",
         })
        program.push_back(q);
    Outcome literal = runProgram(program, true);
    Outcome quick = runProgram(program, false);
    EXPECT_EQ(quick.screen, literal.screen);
    EXPECT_EQ(quick.blocks, literal.blocks);
    // Two runs that broke off early in the same way would pass the comparisons above. Looking for
    // late, the value the k12 query adds, asks that the run got at least that far.
    EXPECT_NE(literal.screen.find("late"), std::string::npos) << literal.screen;
}

// The index kept in place while clauses are removed anywhere and added at either end, and the
// index of another argument where a goal's first is unbound: the same candidates, the same
// heads passed over and counted, the same answers while the goals that run add and remove
// clauses of the predicate they walk, and retract's copies of the heads it passes over counted
// as the literal walk makes them (also where they fill the registry, error 311).
TEST(MatchInPlace, TheIndexesKeptInPlaceGiveWhatTheLiteralCopiesGive) {
    std::vector<std::string> table;
    for (int i = 1; i <= 80; ++i) {
        std::string k = std::to_string(i % 20);
        if (i % 11 == 0) table.push_back("t(_, _, open" + std::to_string(i) + ").");
        else if (i % 7 == 0) table.push_back("t(" + k + ", _Y, _Y) :- _Y = v.");
        else table.push_back("t(" + k + ", c" + std::to_string(i % 9) + ", " + std::to_string(i) + ").");
    }
    const std::vector<std::vector<std::string>> queries = {
        {"?- t(_K, c3, _V), write(_K/_V), write(' '), fail.",
         "?- t(_K, c4, _V), retract(t(_, c5, _)), asserta(t(99, c4, front)), write(_K/_V), write(' '), fail.",
         "?- t(_, c4, _V), write(_V), write(' '), fail.",
         "?- t(_K, _, 17), write(_K), nl.", "?- t(_K, nokey, _V)."},
        {"?- retract(t(19, _, _)), t(18, _V, _), write(_V), write(' '), fail.",
         "?- retract(t(3, _, _)), retract(t(2, _, _)), retract(t(1, _, _)), t(_K, c1, _V), write(_K/_V), write(' '), fail.",
         "?- asserta(t(5, c2, a)), asserta(t(6, c2, b)), retract(t(5, c2, _)), t(_K, c2, _V), write(_K/_V), write(' '), fail.",
         "?- t(_K, c2, _V), _V \\== again, assert(t(_K, c2, again)), write(_K/_V), write(' '), fail.",
         "?- retract(t(nokey, _, _))."},
    };
    for (const auto& q : queries) {
        std::vector<std::string> program = table;
        program.insert(program.end(), q.begin(), q.end());
        Outcome literal = runProgram(program, true);
        Outcome quick = runProgram(program, false);
        EXPECT_EQ(quick.screen, literal.screen);
        EXPECT_EQ(quick.blocks, literal.blocks);
        EXPECT_EQ(literal.screen.find("Ошибка"), std::string::npos) << literal.screen;
    }
    // A goal entered before its functor had an index, whose later candidates are chosen by
    // the index its body made: the clause added takes the functor past the count for one.
    std::vector<std::string> late;
    for (int i = 1; i < 32; ++i)
        late.push_back("g(" + std::to_string(i % 4) + ", " + (i % 3 ? "b" : "c") + ", " + std::to_string(i) + ").");
    late.push_back("w :- g(_K, c, _V), write(_K/_V), write(' '), _V == 3, assert(g(9, c, late)), fail.");
    late.push_back("w.");
    late.push_back("?- w.");
    late.push_back("?- g(_K, c, late).");
    Outcome lateLiteral = runProgram(late, true);
    Outcome lateQuick = runProgram(late, false);
    EXPECT_EQ(lateQuick.screen, lateLiteral.screen);
    EXPECT_EQ(lateQuick.blocks, lateLiteral.blocks);
    EXPECT_NE(lateLiteral.screen.find("69 "), std::string::npos) << lateLiteral.screen;
    // Heads holding variables passed over by retract until the registry is full.
    std::vector<std::string> grow = {
        "h(0). h(1). h(2). h(3). h(4). h(5). h(6). h(7). h(8). h(9).",
        "fill :- h(_A), h(_B), _K is _A * 10 + _B, assert(u(_K, f(_X, _X, _Y))), fail.", "fill.",
        "take(_K) :- retract(u(_K, _)), _J is _K - 1, take(_J).",
        "?- fill, take(99)."};
    Outcome literal = runProgram(grow, true);
    Outcome quick = runProgram(grow, false);
    EXPECT_EQ(quick.screen, literal.screen);
    EXPECT_EQ(quick.blocks, literal.blocks);
    EXPECT_NE(literal.screen.find("311"), std::string::npos) << literal.screen;
}

// A simple assignment's errors, each ending its run: reported as the evaluator reports them.
TEST(MatchInPlace, SimpleAssignmentErrorsAsTheLiteralCopies) {
    // The arguments choose which assignment fails. h(a,1,1) fails at once in _A, but h(1,0,1) gets
    // _A = (1 + 0) * 2 = 2 and fails only when _B divides 100.0 by 0. _Z is used in _C alone, so
    // h(1,2,2.5) and h(1,2,_) pass _A = 6 and _B = 50.0 first and bring a real or an unbound
    // variable to the last expression.
    const char* const kQueries[] = {"m(2.5,2)", "a(1,0)",   "f(1,a)",   "f(_U,_V)", "f(a,_)",
                                    "h(1,0,1)", "h(a,1,1)", "h(_U,1,1)", "h(1,2,2.5)", "h(1,2,_)"};
    // One error is all that a run can show, so each query gets a program and a pair of runs to
    // itself.
    for (const char* q : kQueries) {
        std::vector<std::string> program = {
            "a(_X,_Y) :- _Q is _X / _Y, write(_Q), nl.", "m(_X,_Y) :- _M is _X mod _Y.",
            "f(_X,_Y) :- _Y is _X + 1.",
            "h(_X,_Y,_Z) :- _A is (_X + _Y) * 2, _B is _X * 100.0 / _Y, _C is (_X - 1) * _Z mod 3.",
            std::string("?- ") + q + "."};
        Outcome literal = runProgram(program, true);
        Outcome quick = runProgram(program, false);
        EXPECT_EQ(quick.screen, literal.screen) << q;
        EXPECT_EQ(quick.blocks, literal.blocks) << q;
        // Makes sure the query really raised an error, as equal screens alone would also come from
        // two runs that both succeeded. Searching the literal screen is enough, because the
        // comparison above ties the quick one to it.
        EXPECT_NE(literal.screen.find("Ошибка"), std::string::npos) << q << ":\n" << literal.screen;
    }
}

// A random term over a few functors, constants and the variables _X, _Y, _Z (shared across a
// clause, so that variables recur).
std::string randomTerm(std::mt19937& rng, int depth, bool general = false) {
    // The order counts: the variables must stay at indexes 5 to 7, where the line below picks
    // them, and the length of nine is repeated in the limits used for pick.
    static const char* const kLeaves[] = {"a", "b", "1", "2", "2.5", "_X", "_Y", "_Z", "[]"};
    // For a head, general is false and the test stops before rng is called, so no random number is
    // used up here.
    if (general && rng() % 2) return kLeaves[5 + rng() % 3];  // a goal's variable, more often
    // At depth 0 pick stays within 0 to 8, which are leaves, and this is what ends the recursion.
    // Above that, 4 of the 13 values (9 to 12) build a structure, so leaves remain the likelier
    // outcome and terms stay small.
    int pick = static_cast<int>(rng() % (depth > 0 ? 13 : 9));
    if (pick < 9) return kLeaves[pick];
    // Both subterms are drawn even when pick is 9 and only x is used. Drawing y just where it is
    // needed would shift the random sequence and change all the terms that follow.
    std::string x = randomTerm(rng, depth - 1, general), y = randomTerm(rng, depth - 1, general);
    // Case 11 puts any term in the tail, so it also gives lists that do not end in [], such as
    // [a|2]. The default is pick 12, a proper list of two elements.
    switch (pick) {
    case 9: return "f(" + x + ")";
    case 10: return "g(" + x + "," + y + ")";
    case 11: return "[" + x + "|" + y + "]";
    default: return "[" + x + "," + y + "]";
    }
}

TEST(MatchInPlace, RandomHeadsAndGoalsAsTheLiteralCopies) {
    // The seed is fixed so that a failing round comes up again when the same build is rerun. The
    // generator lives outside the loop; seeding it inside would make all 300 rounds test the same
    // program.
    std::mt19937 rng(2026);
    for (int round = 0; round < 300; ++round) {
        // rng is captured by reference, so each call moves the sequence on and the three arguments
        // are drawn independently.
        auto args = [&](int depth, bool general) {
            return randomTerm(rng, depth, general) + "," + randomTerm(rng, depth, general) + "," +
                   randomTerm(rng, depth, general);
        };
        // Drawn once and used in three places, so the same goal is tried inside a clause body, as
        // a direct query and through ВЫП. With general set it holds more variables than the heads
        // do, which gives the heads more to bind and build into.
        std::string goal = args(2, true);
        // The first p is one level deeper than the goal, so its structures can meet goal variables
        // and must be built there. In q the closing fail drives the goal through both p clauses,
        // writing each solution, and the plain second clause q then lets the query end in success.
        // The variables of a p clause are its own, even where the goal uses the same names.
        std::vector<std::string> program = {
            "p(" + args(3, false) + ").",
            "p(" + args(2, false) + ").",
            "q :- p(" + goal + "), write(_X/_Y/_Z), write(' '), fail.",
            "q.",
            "?- q, nl.",
            "?- p(" + goal + "), write(_X/_Y/_Z), nl.",
            "?- ВЫП(p(" + goal + ")), write(_X/_Y/_Z), nl.",
        };
        Outcome literal = runProgram(program, true);
        Outcome quick = runProgram(program, false);
        // The message prints both heads and the goal, which is all that varies between rounds, so
        // a failing program can be rebuilt by hand and added to kCases.
        ASSERT_EQ(quick.screen, literal.screen) << program[0] << "\n" << program[1] << "\n" << goal;
        ASSERT_EQ(quick.blocks, literal.blocks) << program[0];
    }
}

}  // namespace
}  // namespace korventa
