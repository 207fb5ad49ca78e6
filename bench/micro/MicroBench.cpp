// Micro-benchmarks of the interpreter's hot mechanisms: interning, instantiation, unification
// with undo, the solver's call, return and retry, and the writer.
#include <benchmark/benchmark.h>

#include "../../tests/support/TestInterpreter.h"

namespace korventa {
namespace {

using testing::TestInterpreter;

// All 300 names are interned before the loop, so the timed calls look up names already known
// rather than adding new ones. The index wraps, so name0 follows name299.
void Interning(benchmark::State& state) {
    TestInterpreter t;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("name" + std::to_string(i));
    for (const auto& n : names) t.in->intern(n);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(t.in->intern(names[i++ % names.size()]));
}
BENCHMARK(Interning);

// A goal with clause variables copied against a fresh frame, and the copy released.
void Instantiation(benchmark::State& state) {
    TestInterpreter t;
    term::Node* q = t.read("?- app([_H | _T], [a, b, c], [_H | _R]), f(g(_T), 1, 2.5).");
    term::Frame* frame = nullptr;
    // The mark is taken before the frame and the copy are made, so releasing to it ends each pass
    // where it began and the store does not grow with the iteration count. The frame goes back
    // into frameInit on the next pass; only the first gets a null one.
    for (auto _ : state) {
        uint32_t mark = t.in->store.storeMark();
        frame = t.in->frameInit(frame, nullptr);
        benchmark::DoNotOptimize(t.in->instantiate(frame, q));
        t.in->store.releaseTo(mark);
    }
}
BENCHMARK(Instantiation);

// Both terms are built once, outside the loop. Each unify binds _A to a, _T to [4] and _B to
// h(_C); without the undo, the second pass would compare terms already bound and measure something
// else.
void UnifyAndUndo(benchmark::State& state) {
    TestInterpreter t;
    term::Node* q = t.read("?- x(f(_A, [1, 2, 3 | _T], g(_B)), f(a, [1, 2, 3, 4], g(h(_C)))).");
    term::Frame* frame = nullptr;
    frame = t.in->frameInit(frame, nullptr);
    term::Node* g = t.in->instantiate(frame, q);
    term::Node* a = t.in->nthArg(g, 1);
    term::Node* b = t.in->nthArg(g, 2);
    for (auto _ : state) {
        Interpreter::TrailMark saved = t.in->trailTop;
        benchmark::DoNotOptimize(t.in->unify(a, b));
        t.in->undoTo(saved, t.in->store.storeMark());
    }
}
BENCHMARK(UnifyAndUndo);

// Naive reverse of 30 elements through the solver: calls, returns, retries and cut-free
// backtracking into the first clause of app.
void SolverNrev(benchmark::State& state) {
    TestInterpreter t;
    Interpreter& in = *t.in;
    auto store = [&](const char* text) {
        // The mark has to come before the read, so that promoteSince covers the whole clause
        // before addClause takes it.
        uint32_t mark = in.store.storeMark();
        term::Node* c = t.read(text);
        in.store.promoteSince(mark);
        in.addClause(c, c->link, true);
    };
    store("app([], _L, _L).");
    store("app([_H | _T], _L, [_H | _R]) :- app(_T, _L, _R).");
    store("nrev([], []).");
    store("nrev([_H | _T], _R) :- nrev(_T, _RT), app(_RT, [_H], _R).");
    term::Node* q = t.read(
        "?- nrev([1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,"
        "29,30], _R).");
    in.allSolutions = true;
    for (auto _ : state) {
        // Clauses and query lie below this mark, so the release at the end of the pass leaves them
        // for the next one.
        uint32_t mark = in.store.storeMark();
        term::Frame* frame = nullptr;
        frame = in.frameInit(frame, nullptr);
        // One interpreter serves every pass, so the state a solve leaves behind is reset by hand
        // before the next.
        in.errorCode = 0;
        in.solveDepth = 0;
        in.levelStack[0] = 0;
        t.sink.text.clear();
        benchmark::DoNotOptimize(in.solve(frame, q));
        in.store.releaseTo(mark);
    }
    state.SetItemsProcessed(state.iterations() * 962);
}
BENCHMARK(SolverNrev);

void Writer(benchmark::State& state) {
    TestInterpreter t;
    term::Node* q = t.read("?- x(f([1, 2, 3, 4, 5], g(a, 'b c', 2.5), h(_X, [x | _T]))).");
    for (auto _ : state) {
        // Emptied each pass, or the collected text would grow with the iterations.
        t.sink.text.clear();
        t.in->showTerm(q);
    }
}
BENCHMARK(Writer);

}  // namespace
}  // namespace korventa

// Supplies main(), which runs the benchmarks registered above.
BENCHMARK_MAIN();
