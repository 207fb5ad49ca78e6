// The built-ins that read their goal as clause text through its frame (=, functor, arg and the
// type tests) against the literal copies: each program runs both ways, and the screens
// (answers, inference counts, error reports) and the registries must come out the same,
// including where arg's enumeration shows answers and where a registry fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/BothWays.h"

namespace korventa {
namespace {

using testing::Case;

const Case kCases[] = {
    {"term built-ins and type tests in clause bodies",
     {"sh(_T) :- functor(_T, _F, _N), write(_F/_N), write(' '), arg(1, _T, _A), write(_A), nl.",
      "mk(_F, _N, _T) :- functor(_T, _F, _N), arg(1, _T, _X), _X = first.",
      "en(_T) :- arg(_I, _T, _A), write(_I = _A), write(' '), fail.", "en(_).",
      "ab(_T, _A) :- arg(_, _T, _A).",
      "eq(_X, _Y) :- _X = _Y.",
      "ty(_X) :- var(_X), !, write(v), nl.", "ty(_X) :- atomic(_X), integer(_X), !, write(i), nl.",
      "ty(_X) :- atom(_X), nonvar(_X), !, write(at), nl.", "ty(_X) :- real(_X), !, write(r), nl.",
      "ty(_) :- write(o), nl.",
      "in(_X) :- _X = 2.5, arg(1, g(_X), _Y), functor(_Z, k, 2), write(_Y/_Z), nl.",
      "?- sh(g(1,2)), sh([a]), sh(h(x)).", "?- mk(p, 3, _T), write(_T), nl.",
      "?- en(f(a, 2, 3.5, [x])), nl.", "?- eq(_A, b), eq(f(_B), f(c)), eq(1, 1.0).",
      "?- eq(_P, _Q), write(_P), nl.", "?- ty(_), ty(3), ty(a), ty(2.5), ty(f(x)).",
      "?- ab(f(a, b, c), _A).", "?- in(_).", "?- mk(p, _, _T)."},
     "Некорректные аргументы"},
    {"an element that is not there",
     {"el(_T, _I) :- arg(_I, _T, _).", "?- el(f(a), 1), el(f(a), 0)."},
     "Элемент структуры не найден"},
    {"the registry fills through term built-ins",
     {"d(0).",
      "d(_N) :- _N > 0, functor(_T, f, 3), arg(1, _T, _N), arg(2, _T, _B), var(_B),",
      "  _T = _U, atomic(_N), functor(_U, _F, _K), functor(_V, _F, _K), arg(3, _V, _C),",
      "  _C = _B, functor(_W, g, 4), _W = _X, arg(4, _X, _D), _D = _N, var(_C),",
      "  _M is _N - 1, d(_M), nonvar(_F), write(_K).",
      "?- d(240)."},
     "311"},
};

TEST(TextGoals, GiveWhatTheLiteralCopiesGive) {
    for (const Case& c : kCases) testing::expectSameBothWays(c);
}

}  // namespace
}  // namespace korventa
