// Arithmetic: the evaluator of the five operators and eight functions, the assignment, the
// comparisons, and the integer relations that solve for whichever argument is unknown.
// Integers are 16-bit and wrap; reals are doubles.
#include <cmath>

#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

namespace {

inline int16_t wrap(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
inline bool isNumber(const Node* n) { return n->kind == NK_INT || n->kind == NK_REAL; }

// Truncated or rounded value: the low 16 bits of its 32-bit form. Values beyond 32 bits keep
// the low bits of their 64-bit form rather than being undefined.
int16_t lowBits(double v) {
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return 0;
    return wrap(static_cast<int32_t>(static_cast<int64_t>(v) & 0xFFFFFFFF));
}

using Number = Interpreter::Number;

inline double realOf(const Number& v) { return v.isInt ? v.i : v.r; }

// The five operators (113..117) on two numbers: 0 with the result, or the error the evaluator
// reports (134 for a zero divisor, 100 for the remainder of reals).
// Inline at each reading: the assignment's quick reading would otherwise spend a call and the
// passing of its numbers through memory on every operation.
[[gnu::always_inline]] inline int16_t integerOperator(int code, int32_t a, int32_t b, Number& out) {
    // Tested in the order programs use them most: a sum or a difference costs a test or two.
    out.isInt = true;
    if (code == kBiPlus) {
        out.i = wrap(a + b);
    } else if (code == kBiMinus) {
        out.i = wrap(a - b);
    } else if (code == kBiTimes) {
        out.i = wrap(a * b);
    } else if (b == 0) {
        return kErrDivisionByZero;
    } else if (code == kBiDivide) {
        out.isInt = false;
        out.r = static_cast<double>(a) / b;
    } else {
        out.i = wrap(a % b);
    }
    return 0;
}

[[gnu::always_inline]] inline int16_t computeOperator(int code, const Number& x, const Number& y,
                                                      Number& out) {
    if (x.isInt && y.isInt) return integerOperator(code, x.i, y.i, out);
    double a = realOf(x), b = realOf(y);
    out.isInt = false;
    switch (code) {
    case kBiPlus: out.r = a + b; return 0;
    case kBiMinus: out.r = a - b; return 0;
    case kBiTimes: out.r = a * b; return 0;
    case kBiDivide:
        if (b == 0) return kErrDivisionByZero;
        out.r = a / b;
        return 0;
    default: return kErrBadExpression;
    }
}

// The eight functions (66..73) of a number: 0 with the result, or 158 outside their domain.
int16_t computeFunction(int code, double x, Number& out) {
    out.isInt = false;
    switch (code) {
    case kBiExp: out.r = std::exp(x); return 0;
    case kBiLn:
        if (x <= 0) return kErrRealFunction;
        out.r = std::log(x);
        return 0;
    case kBiSqrt:
        if (x < 0) return kErrRealFunction;
        out.r = std::sqrt(x);
        return 0;
    case kBiSin: out.r = std::sin(x); return 0;
    case kBiCos: out.r = std::cos(x); return 0;
    case kBiArcTan: out.r = std::atan(x); return 0;
    case kBiTrunc:
        out.isInt = true;
        out.i = lowBits(std::trunc(x));
        return 0;
    default:
        out.isInt = true;
        out.i = lowBits(std::round(x));
        return 0;
    }
}

// The evaluator. One walk of the expression gives its value and the number of number nodes the
// literal evaluation makes for it: one per operand and one per result, the value's own last.
// With kMake the walk is that literal evaluation: each of those nodes is made as its value is
// known (the registry records them one by one) and an error is raised where it strikes, after
// the nodes made before it. Without, nothing is made and nothing reported: the walk gives up
// (false) wherever an error would strike or the stack runs low, and its caller repeats it with
// kMake, which reports as it always has.
// Each operand's kind is looked at once: a number is taken where it is met, an operation walked
// in place for the first kInlineLevels levels of the quick walk (most expressions end there)
// and by a call below them.
constexpr int kInlineLevels = 2;

template <bool kMake>
bool operationCall(Interpreter& in, Node* t, Frame* frame, Number& out, uint32_t& nodes,
                   Node*& made);

template <bool kMake, int kLevel>
bool operationBody(Interpreter& in, Node* t, Frame* frame, Number& out, uint32_t& nodes,
                   Node*& made);

// The value of an operand already read (a node the reader gave), at kLevel operations below
// the last call: an unbound variable raises 102, any other term that is not an expression 100.
template <bool kMake, int kLevel>
[[gnu::always_inline]] inline bool readValue(Interpreter& in, Node* v, Frame* frame, Number& out,
                                             uint32_t& nodes, Node*& made) {
    int16_t error;
    switch (v->kind) {
    case NK_INT:
        out.isInt = true;
        out.i = v->ival;
        break;
    case NK_REAL:
        out.isInt = false;
        out.r = v->rval;
        break;
    case NK_BUILTIN:
    case NK_BUILTIN_V:
        if constexpr (!kMake && kLevel < kInlineLevels) {
            return operationBody<kMake, kLevel + 1>(in, v, frame, out, nodes, made);
        } else {
            // The call is given numbers of its own, so that the caller's never have their
            // address taken and can stay in registers.
            Number value{};
            uint32_t n = nodes;
            if (!operationCall<kMake>(in, v, frame, value, n, made)) return false;
            out = value;
            nodes = n;
            return true;
        }
    case NK_VAR: error = kErrUnboundInExpression; goto refuse;
    default: error = kErrBadExpression; goto refuse;
    }
    ++nodes;
    if constexpr (kMake) made = in.newNumber(out);
    return true;
refuse:
    if constexpr (kMake) in.raiseWithChain(error);
    return false;
}

// An operand of the expression text: read, then its value.
template <bool kMake, int kLevel>
[[gnu::always_inline]] inline bool operandValue(Interpreter& in, Node* t, Frame* frame,
                                                Number& out, uint32_t& nodes, Node*& made) {
    if constexpr (kMake) {
        if (in.stackLow()) {
            in.errorCode = kErrMachineStack;
            return false;
        }
    }
    Node* v = t ? Interpreter::readOperand(t, frame) : nullptr;
    if (!v) [[unlikely]] {  // a missing operand or an empty slot
        if constexpr (kMake) in.raiseWithChain(kErrUnboundInExpression);
        return false;
    }
    return readValue<kMake, kLevel>(in, v, frame, out, nodes, made);
}

// An evaluable term, found by readValue: its operands walked, then its own value. The quick
// walk looks at the stack on entering an operation from a call (or from the assignment), the
// literal one before every operand. The quick walk reads both operands of an operator before
// it takes their values, nothing being made or reported: two integers, the commonest case,
// then go straight to the integer operators.
template <bool kMake, int kLevel>
[[gnu::always_inline]] inline bool operationBody(Interpreter& in, Node* t, Frame* frame,
                                                 Number& out, uint32_t& nodes, Node*& made) {
    if constexpr (!kMake && kLevel == 1) {
        if (in.stackLow()) return false;
    }
    int code = t->code;
    int16_t error;
    if (code >= kBiPlus && code <= kBiMod) [[likely]] {  // + - * / mod
        Number x{}, y{};
        Node* left = t->args;
        Node* right = left ? left->link : nullptr;
        if constexpr (kMake) {
            if (!operandValue<kMake, kLevel>(in, left, frame, x, nodes, made)) return false;
            if (!operandValue<kMake, kLevel>(in, right, frame, y, nodes, made)) return false;
        } else {
            // A missing operand or an empty slot: the literal walk meets it in its turn.
            if (!right) return false;
            Node* a = Interpreter::readOperand(left, frame);
            if (!a) return false;
            Node* b = Interpreter::readOperand(right, frame);
            if (!b) return false;
            if (a->kind == NK_INT && b->kind == NK_INT) [[likely]] {
                if (integerOperator(code, a->ival, b->ival, out)) return false;
                nodes += 3;  // the two operands' and the value's
                return true;
            }
            if (!readValue<kMake, kLevel>(in, a, frame, x, nodes, made)) return false;
            if (!readValue<kMake, kLevel>(in, b, frame, y, nodes, made)) return false;
        }
        error = computeOperator(code, x, y, out);
    } else if (code >= kBiFirstFunction && code <= kBiLastFunction) {  // exp to round
        Number x{}, r{};
        if (!operandValue<kMake, kLevel>(in, t->args, frame, x, nodes, made)) return false;
        // Into a number of its own: the function is a call, and the caller's `out` can then
        // stay in registers.
        error = computeFunction(code, realOf(x), r);
        out = r;
    } else {
        error = kErrBadExpression;
    }
    if (error) [[unlikely]] {
        if constexpr (kMake) in.raiseWithChain(error);
        return false;
    }
    ++nodes;
    if constexpr (kMake) made = in.newNumber(out);
    return true;
}

template <bool kMake>
[[gnu::noinline]] bool operationCall(Interpreter& in, Node* t, Frame* frame, Number& out,
                                     uint32_t& nodes, Node*& made) {
    return operationBody<kMake, 1>(in, t, frame, out, nodes, made);
}

}  // namespace

Node* Interpreter::newNumber(const Number& v) { return v.isInt ? newInt(v.i) : newReal(v.r); }

// The literal evaluation: every operand and every result becomes a number node of its own.
Node* Interpreter::evaluate(Node* t, Frame* frame) {
    Number value{};
    uint32_t nodes = 0;
    Node* made = nullptr;
    return operandValue<true, 0>(*this, t, frame, value, nodes, made) ? made : nullptr;
}

namespace {

// Which of the three arguments of the integer relations are known.
int instantiationPattern(const Node* a, const Node* b, const Node* c) {
    bool ia = a->kind == NK_INT, ib = b->kind == NK_INT, ic = c->kind == NK_INT;
    bool va = a->kind == NK_VAR, vb = b->kind == NK_VAR, vc = c->kind == NK_VAR;
    if (ia && ib && ic) return 0;
    if (va && ib && ic) return 1;
    if (ia && vb && ic) return 2;
    if (ia && ib && vc) return 3;
    return -1;
}

// a / b truncated, when it divides exactly. A zero divisor has no quotient: the relation fails.
bool exactQuotient(int32_t a, int32_t b, int16_t& q) {
    if (b == 0) return false;
    if (a % b != 0) return false;
    q = wrap(a / b);
    return true;
}

}  // namespace

bool Interpreter::deliverInt(Node* target, int32_t value) {
    Node* n = newInt(wrap(value));
    if (hasError()) return false;
    return unify(target, n);
}

namespace {

// The value node v given to the left side x of an assignment: an empty slot takes the node, an
// unbound variable the value (an integer in place, a real by reference), a number is unified.
[[gnu::always_inline]] inline void giveValue(Interpreter& in, Node* x, Frame* E, Node* v) {
    x = x->kind == NK_CVAR ? x : deref(x);
    if (x->kind == NK_CVAR) {
        Node*& slot = E->slots[size_t{x->varno} - 1];
        if (!slot) {
            slot = v;
            return;
        }
        x = derefBound(slot);
    }
    if (x->kind == NK_VAR) {
        in.bindValue(x, v);
        return;
    }
    if (isNumber(x)) {
        in.successFlag = in.unify(x, v);
        return;
    }
    in.raiseWithChain(kErrBuiltinArgs);
}

// The assignment evaluated node by node; out of the quick path's way.
[[gnu::noinline, gnu::cold]] void assignLiteral(Interpreter& in, Node* g, Frame* E) {
    Node* x = g->args;
    Node* v = in.evaluate(x ? x->link : nullptr, E);
    if (v) giveValue(in, x, E, v);
}

}  // namespace

void Interpreter::builtinAssign(Node* g, Frame* E) {
    // The one choice between the two walks: clauses being read or stored, and the literal
    // mode, evaluate node by node; everywhere else the value alone is made, and the registry
    // counts it with the operands' nodes the literal walk would have made before it, in one
    // run. Where the quick walk gives up, the literal one starts again from the beginning.
    Node* x = g->args;
    if (x && !literalMode && !store.readingClauses && !store.storingClause) [[likely]] {
        Number value{};
        uint32_t nodes = 0;
        Node* unused = nullptr;
        // An operation, the common right side, is gone into without the reader's tests for a
        // variable or a reference.
        Node* expr = x->link;
        if (expr && isBuiltinKind(expr->kind)
                ? operationBody<false, 1>(*this, expr, E, value, nodes, unused)
                : operandValue<false, 0>(*this, expr, E, value, nodes, unused)) [[likely]] {
            size_t at = store.arenaTop();
            Node* v = store.takeNode(value.isInt ? NK_INT : NK_REAL);
            if (value.isInt) v->ival = value.i;
            else v->rval = value.r;
            store.recordRun(nodes, at);
            if (store.heapLow()) store.pendingError = kErrHeapSpent;
            if (store.pendingError) takeStoreError();
            giveValue(*this, x, E, v);
            return;
        }
    }
    assignLiteral(*this, g, E);
}

void Interpreter::biAssign(Activation& act) { builtinAssign(act.G, act.E); }

// <, =<, > and >=.
void Interpreter::biCompare(Activation& act) {
    Node* a1 = goalArg1;
    Node* a2 = goalArg2;
    if (!isNumber(a1) || !isNumber(a2)) {
        raiseWithChain(kErrCompareNotNumbers);
        return;
    }
    successFlag = compareNumbers(act.G->code, a1, a2);
}

// add and mult: the sum or the product of the first two is the third, solved for whichever
// one of the three is unbound.
void Interpreter::biSumProduct(Activation& act) {
    Node* a1 = goalArg1;
    Node* a2 = goalArg2;
    Node* a3 = nthArg(act.G, 3);
    int p = a3 ? instantiationPattern(a1, a2, a3) : -1;
    if (p < 0) {
        raiseWithChain(kErrNotNumber);
        return;
    }
    int32_t A = a1->ival, B = a2->ival, C = a3->ival;
    if (act.G->code == kBiAdd) {
        switch (p) {
        case 0: successFlag = wrap(A + B) == a3->ival; break;
        case 1: successFlag = deliverInt(a1, C - B); break;
        case 2: successFlag = deliverInt(a2, C - A); break;
        default: successFlag = deliverInt(a3, A + B); break;
        }
        return;
    }
    int16_t q;
    switch (p) {
    case 0: successFlag = wrap(A * B) == a3->ival; break;
    case 1: successFlag = exactQuotient(C, B, q) && deliverInt(a1, q); break;
    case 2: successFlag = exactQuotient(C, A, q) && deliverInt(a2, q); break;
    default: successFlag = deliverInt(a3, A * B); break;
    }
}

void Interpreter::biLinDep(Activation& act) {
    Node* g = act.G;
    Node* a1 = goalArg1;
    Node* a2 = goalArg2;
    Node* a3 = nthArg(g, 3);
    Node* a4 = nthArg(g, 4);
    if (!a3 || !a4) {
        raiseWithChain(kErrNotNumber);
        return;
    }
    int p = instantiationPattern(a1, a2, a3);
    if (a4->kind == NK_VAR) {
        if (p != 0) {
            raiseWithChain(kErrNotNumber);
            return;
        }
        successFlag = deliverInt(a4, a1->ival * a2->ival + a3->ival);
        return;
    }
    if (a4->kind != NK_INT) {
        raiseWithChain(kErrNotNumber);
        return;
    }
    int32_t D = a4->ival;
    int16_t q;
    switch (p) {
    case 0:
        successFlag = wrap(a1->ival * a2->ival + a3->ival) == a4->ival;
        return;
    case 1:
        successFlag = exactQuotient(D - a3->ival, a2->ival, q) && deliverInt(a1, q);
        return;
    case 2:
        successFlag = exactQuotient(D - a3->ival, a1->ival, q) && deliverInt(a2, q);
        return;
    case 3:
        successFlag = deliverInt(a3, D - a1->ival * a2->ival);
        return;
    default: break;
    }
    Node* known = nullptr;
    Node* quotient = nullptr;
    if (a1->kind == NK_INT && a2->kind == NK_VAR && a3->kind == NK_VAR) {
        known = a1;
        quotient = a2;
    } else if (a2->kind == NK_INT && a1->kind == NK_VAR && a3->kind == NK_VAR) {
        known = a2;
        quotient = a1;
    }
    if (!known || known->ival == 0) {
        raiseWithChain(kErrNotNumber);
        return;
    }
    int32_t k = known->ival;
    successFlag = deliverInt(quotient, D / k) && deliverInt(a3, D % k);
}

void Interpreter::biSqrDep(Activation&) {
    Node* a1 = goalArg1;
    Node* a2 = goalArg2;
    if (a1->kind == NK_INT && a2->kind == NK_INT) {
        successFlag = wrap(a1->ival * a1->ival) == a2->ival;
    } else if (a1->kind == NK_INT && a2->kind == NK_VAR) {
        successFlag = deliverInt(a2, a1->ival * a1->ival);
    } else if (a1->kind == NK_VAR && a2->kind == NK_INT) {
        if (a2->ival < 0) {
            raiseWithChain(kErrNotNumber);
            return;
        }
        int r = static_cast<int>(std::lround(std::sqrt(static_cast<double>(a2->ival))));
        while (r * r > a2->ival) --r;
        while ((r + 1) * (r + 1) <= a2->ival) ++r;
        successFlag = r * r == a2->ival && deliverInt(a1, r);
    } else {
        raiseWithChain(kErrNotNumber);
    }
}

}  // namespace korventa
