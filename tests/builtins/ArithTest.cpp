// The evaluator's quick walk (the value alone made, the operands' nodes counted) against its
// literal walk (every operand and result made as a node): each program runs both ways, and the
// screens (values, inference counts, error reports) and the registries' counts at every text
// written must come out the same, up to the point where a registry fills.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../support/BothWays.h"

namespace korventa {
namespace {

using Seen = testing::Outcome;
Seen runBothWays(const std::vector<std::string>& lines, bool literal) {
    return testing::runProgram(lines, literal, 0, 50);
}

void expectSameBothWays(const std::vector<std::string>& program, const char* mustShow) {
    Seen literal = runBothWays(program, true);
    Seen quick = runBothWays(program, false);
    std::string all;
    for (const auto& l : program) all += l + "\n";
    EXPECT_EQ(quick.screen, literal.screen) << all;
    EXPECT_EQ(quick.blocks, literal.blocks) << all;
    EXPECT_NE(literal.screen.find(mustShow), std::string::npos)
        << all << "the run never showed \"" << mustShow << "\":\n" << literal.screen;
}

// Each right side is assigned in a stored clause (read through the clause's frame), through
// ЕСТЬ (a copied goal) and in a query; the variables hold an integer, a real, a runtime
// expression whose operand is a bound variable, and nothing.
TEST(Arithmetic, EveryShapeOfExpressionAsTheLiteralWalk) {
    const char* const kRightSides[] = {
        "_X", "7", "2.5", "_X + 1", "1 - _Y", "_X * _Y", "_X / 4", "_X mod 3", "(_X + 1) * (_X - 1)",
        "((_X + 1) * 2 + 3) * 4", "(((_X + 1) + 1) + 1) + 1", "(((_Y * 2) - 1) * 3) mod 5",
        "sqrt(_X * _X) + trunc(_Y) - round(0 - 2.5)", "exp(0) + ln(1) + sin(0) + cos(0) + arctan(0)",
        "_E", "_E * _E - (_E + _X)", "32767 + _X", "200 * 200", "trunc(100000.7) + round(_Y)",
        // Each of these raises its error, some after nodes made for the operands before it.
        "_X / 0", "(_X + 1) mod (_X - _X)", "_Y mod 2", "_U + 1", "(_X + 1) * (2 - _U)", "abc",
        "_X + f(1)", "sqrt(0 - _X)", "ln(_X - _X)", "((_X + 1) * 2) + ((_X * 3) mod 0)",
    };
    for (const char* e : kRightSides) {
        std::string rhs = e;
        expectSameBothWays(
            {"t(_X,_Y,_E) :- _V is " + rhs + ", write(_V), nl.",
             "r(_X,_Y,_E) :- _V ЕСТЬ " + rhs + ", write(_V), nl.",
             "?- _E = _A * 2, _A = 3, t(3, 2.5, _E), r(3, 2.5, _E).",
             "?- t(0 - 7, 0.5, 1.5).",
             "?- _X = 5, _Y = 1.5, _E = _X - 2, _V is " + rhs + ", write(_V), nl."},
            "?-");
    }
}

// The left side: an empty slot, an unbound variable, a number it is compared with, and a term
// that is neither (error 101, after the value was made).
TEST(Arithmetic, EveryLeftSideAsTheLiteralWalk) {
    expectSameBothWays({"a(_L, _X) :- _L is _X * 2 + 1.", "?- a(_L, 3), write(_L), nl.",
                        "?- a(7, 3).", "?- a(7.0, 3).", "?- a(8, 3).", "?- _V = 2.5, a(_V, 0.75).",
                        "?- a(_L, 1.25), write(_L), nl.", "?- a(abc, 3)."},
                       "Ошибка");
    // An assignment made at run time may lack its arguments: error 102, as for a missing
    // operand.
    for (const char* args : {"", ", _X"}) {
        expectSameBothWays({std::string("?- name(_A, [105,115]), _G =.. [_A") + args +
                            "], call(_G)."},
                           "102");
    }
}

// A recursion that keeps every level's nodes fills the registry: error 311 strikes at the same
// assignment both ways, whether the expression is walked in place, through a variable holding
// a long runtime expression (walked by calls), or both.
TEST(Arithmetic, TheRegistryFillsAtTheSamePointAsTheLiteralWalk) {
    for (const char* e : {"_E", "(_N - 1) * 1 + _E", "_E * 1.5 - _N", "(_E mod 7) + (_N + 1) * 2"}) {
        expectSameBothWays({"big(0, 1).", "big(_K, _E + _K) :- _K > 0, _J is _K - 1, big(_J, _E).",
                            "d(0, _E).",
                            std::string("d(_N, _E) :- _V is ") + e + ", _M is _N - 1, d(_M, _E).",
                            "?- big(40, _E), d(250, _E)."},
                           "311");
    }
}

// Random expressions over numbers, variables holding numbers or expressions, and a few terms
// that are not expressions.
std::string randomExpression(std::mt19937& rng, int depth) {
    static const char* const kLeaves[] = {"0", "1", "3", "32767", "2.5", "0.0", "_X", "_Y", "_E", "_U", "a"};
    static const char* const kOperators[] = {" + ", " - ", " * ", " / ", " mod "};
    static const char* const kFunctions[] = {"exp", "ln", "sqrt", "sin", "cos", "arctan", "trunc", "round"};
    unsigned pick = rng() % 16;
    if (depth == 0 || pick < 5) {
        unsigned leaf = rng() % 40;  // mostly integers and variables holding them
        return kLeaves[leaf < 11 ? leaf : leaf < 26 ? 2 : 6];
    }
    if (pick < 7) return std::string(kFunctions[rng() % 8]) + "(" + randomExpression(rng, depth - 1) + ")";
    return "(" + randomExpression(rng, depth - 1) + kOperators[rng() % 5] +
           randomExpression(rng, depth - 1) + ")";
}

TEST(Arithmetic, RandomExpressionsAsTheLiteralWalk) {
    std::mt19937 rng(1987);
    for (int round = 0; round < 250; ++round) {
        std::string e = randomExpression(rng, 1 + round % 5);
        std::vector<std::string> program = {
            "t(_X,_Y,_E) :- _V is " + e + ", write(_V), nl.",
            "?- t(3, 1.5, 2).",
            "?- _E = _A + 1, _A = 4, t(_A, 0 - 2, _E).",
            "?- t(0, 0.0, _X * 2).",
        };
        Seen literal = runBothWays(program, true);
        Seen quick = runBothWays(program, false);
        ASSERT_EQ(quick.screen, literal.screen) << e;
        ASSERT_EQ(quick.blocks, literal.blocks) << e;
    }
}

}  // namespace
}  // namespace korventa
