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

inline Number numberOf(const Node* n) {
    Number v;
    v.isInt = n->kind == NK_INT;
    if (v.isInt) v.i = n->ival;
    else v.r = n->rval;
    return v;
}
inline double realOf(const Number& v) { return v.isInt ? v.i : v.r; }

// The five operators (113..117) on two numbers: 0 with the result, or the error the evaluator
// reports (134 for a zero divisor, 100 for the remainder of reals).
// Inline at each reading: the assignment's quick reading would otherwise spend a call and the
// passing of its numbers through memory on every operation.
[[gnu::always_inline]] inline int16_t computeOperator(int code, const Number& x, const Number& y,
                                                      Number& out) {
    if (x.isInt && y.isInt) {
        int32_t a = x.i, b = y.i;
        out.isInt = true;
        switch (code) {
        case kBiPlus: out.i = wrap(a + b); return 0;
        case kBiMinus: out.i = wrap(a - b); return 0;
        case kBiTimes: out.i = wrap(a * b); return 0;
        case kBiDivide:
            if (b == 0) return kErrDivisionByZero;
            out.isInt = false;
            out.r = static_cast<double>(a) / b;
            return 0;
        default:
            if (b == 0) return kErrDivisionByZero;
            out.i = wrap(a % b);
            return 0;
        }
    }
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

// An operand that is a number or a variable holding one: 1, with its value; 0 where the
// evaluator reports an error; -1 for anything else, left in `t` dereferenced (an operation
// to evaluate, or a term the evaluator refuses).
inline int quickOperand(Node*& t, Frame* frame, Number& out) {
    if (!t) return 0;
    if (t->kind == NK_CVAR) {
        Node* slot = frame ? frame->slots[t->varno - 1] : nullptr;
        if (!slot) return 0;
        t = slot;
    }
    t = derefBound(t);
    if (t->kind == NK_INT || t->kind == NK_REAL) {
        out = numberOf(t);
        return 1;
    }
    return t->kind == NK_VAR ? 0 : -1;
}

}  // namespace

Node* Interpreter::newNumber(const Number& v) { return v.isInt ? newInt(v.i) : newReal(v.r); }

// Every operand and every result becomes a number node of its own, as the evaluator makes
// them: the registry counts them all.
Node* Interpreter::evaluate(Node* t, Frame* frame) {
    if (stackLow()) {
        errorCode = kErrMachineStack;
        return nullptr;
    }
    if (!t) {
        raiseWithChain(kErrUnboundInExpression);
        return nullptr;
    }
    if (t->kind == NK_CVAR) {
        Node* slot = frame ? frame->slots[t->varno - 1] : nullptr;
        if (!slot) {
            raiseWithChain(kErrUnboundInExpression);
            return nullptr;
        }
        t = slot;
    }
    t = derefBound(t);
    switch (t->kind) {
    case NK_INT: return newInt(t->ival);
    case NK_REAL: return newReal(t->rval);
    case NK_VAR:
        raiseWithChain(kErrUnboundInExpression);
        return nullptr;
    default: break;
    }
    if (!isBuiltinKind(t->kind)) {
        raiseWithChain(kErrBadExpression);
        return nullptr;
    }
    int code = t->code;
    Number result;
    int16_t error;
    if (code >= kBiPlus && code <= kBiMod) {  // + - * / mod
        Node* x = evaluate(t->args, frame);
        if (!x) return nullptr;
        Node* y = evaluate(t->args ? t->args->link : nullptr, frame);
        if (!y) return nullptr;
        error = computeOperator(code, numberOf(x), numberOf(y), result);
    } else if (code >= kBiFirstFunction && code <= kBiLastFunction) {  // exp to round
        Node* v = evaluate(t->args, frame);
        if (!v) return nullptr;
        error = computeFunction(code, realOf(numberOf(v)), result);
    } else {
        error = kErrBadExpression;
    }
    if (error) {
        raiseWithChain(error);
        return nullptr;
    }
    return newNumber(result);
}

// The evaluator without its nodes: the value of `t` and the number of number nodes the
// evaluator would make for it (one per operand and result, the value's own node last).
// False wherever the evaluator would raise an error or meet anything but numbers and the
// operators: the evaluator itself then runs, from the start, and reports as it always has.
// An operand that is a number is read here, without a call of its own.
inline bool Interpreter::evaluateQuick(Node* t, Frame* frame, Number& out, uint32_t& nodes) {
    int r = quickOperand(t, frame, out);
    if (r >= 0) {
        nodes += static_cast<uint32_t>(r);
        return r > 0;
    }
    // The operation is read out of line into numbers of its own, so that the caller's never
    // have their address taken and can stay in registers.
    Number value;
    uint32_t n = nodes;
    if (!operationQuick(t, frame, value, n)) return false;
    out = value;
    nodes = n;
    return true;
}

namespace {

// An operand that is an integer or a variable holding one, dereferenced; nil for anything else.
inline const Node* intOperand(Node* t, Frame* frame) {
    if (!t) return nullptr;
    if (t->kind == NK_CVAR) {
        t = frame ? frame->slots[t->varno - 1] : nullptr;
        if (!t) return nullptr;
    }
    t = derefBound(t);
    return t->kind == NK_INT ? t : nullptr;
}

}  // namespace

// evaluateQuick for an expression whose top is an operator, with integer operands read here
// without the calls of the general reading; false wherever the general reading fails (the
// evaluator then reads it from the start).
inline bool Interpreter::binaryQuick(Node* t, Frame* frame, Number& out, uint32_t& nodes) {
    if (stackLow()) return false;
    Number x, y;
    uint32_t n = 1;  // the value's node
    Node* left = t->args;
    Node* right = left ? left->link : nullptr;
    if (const Node* v = intOperand(left, frame)) {
        x = Number{true, v->ival, 0};
        ++n;
    } else if (!evaluateQuick(left, frame, x, n)) {
        return false;
    }
    if (const Node* v = intOperand(right, frame)) {
        y = Number{true, v->ival, 0};
        ++n;
    } else if (!evaluateQuick(right, frame, y, n)) {
        return false;
    }
    if (computeOperator(t->code, x, y, out)) return false;
    nodes += n;
    return true;
}

bool Interpreter::operationQuick(Node* t, Frame* frame, Number& out, uint32_t& nodes) {
    if (!isBuiltinKind(t->kind) || stackLow()) return false;
    int code = t->code;
    if (code >= kBiPlus && code <= kBiMod) {  // + - * / mod
        Number x, y;
        Node* left = t->args;
        Node* right = left ? left->link : nullptr;
        if (!evaluateQuick(left, frame, x, nodes) || !evaluateQuick(right, frame, y, nodes))
            return false;
        ++nodes;
        return computeOperator(code, x, y, out) == 0;
    }
    if (code >= kBiFirstFunction && code <= kBiLastFunction) {  // exp to round
        Number v;
        if (!evaluateQuick(t->args, frame, v, nodes)) return false;
        ++nodes;
        return computeFunction(code, realOf(v), out) == 0;
    }
    return false;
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
    if (errorCode > 0) return false;
    return unify(target, n);
}

namespace {

// An operand of a simple assignment: a number, or a variable holding one; nil for anything
// else. (quickOperand, without its tests for what a marked assignment cannot hold.)
inline const Node* numberOperand(Node* t, Frame* frame) {
    if (t->kind == NK_CVAR) {
        t = frame->slots[t->varno - 1];
        if (!t) return nullptr;
        t = derefBound(t);
    }
    return t->kind == NK_INT || t->kind == NK_REAL ? t : nullptr;
}

bool operationValue(Node* t, Frame* E, Number& out, uint32_t& nodes);

// An operand of a nested simple expression, a leaf read here or an operation: its value, and
// the evaluator's count of the nodes it makes (one per operand, one per result).
inline bool operandValue(Node* t, Frame* E, Number& out, uint32_t& nodes) {
    if (t->kind == NK_CVAR || t->kind == NK_INT || t->kind == NK_REAL) {
        const Node* v = numberOperand(t, E);
        if (!v) return false;
        out = numberOf(v);
        ++nodes;
        return true;
    }
    return operationValue(t, E, out, nodes);
}

// An operator of a simple expression (nested no deeper than kSimpleExpressionDepth) on its
// operands; false where the evaluator would meet anything but numbers or report an error.
inline bool operationValue(Node* t, Frame* E, Number& out, uint32_t& nodes) {
    Number x{}, y{};
    if (!operandValue(t->args, E, x, nodes) || !operandValue(t->args->link, E, y, nodes))
        return false;
    ++nodes;
    return computeOperator(t->code, x, y, out) == 0;
}

}  // namespace

// The value of a quick assignment made into its node, counted with the nodes the evaluator
// would have made before it (`nodes` in all, the value's own among them), and given to the
// target: an empty slot takes the node, an unbound variable the value.
[[gnu::always_inline]] inline void Interpreter::assignValue(Node*& slot, Node* target,
                                                             const Number& value, uint32_t nodes) {
    size_t at = store.arenaTop();
    Node* v = store.takeNode(value.isInt ? NK_INT : NK_REAL);
    if (value.isInt) v->ival = value.i;
    else v->rval = value.r;
    store.recordRun(nodes, at);
    if (store.heapLow()) store.pendingError = kErrHeapSpent;
    if (store.pendingError) takeStoreError();
    if (!target) {
        slot = v;
    } else if (value.isInt) {
        target->kind = NK_INT;
        target->ival = value.i;
        bind(target);
    } else {
        target->kind = NK_REF;
        target->target = v;
        bind(target);
    }
}

// The target of a quick assignment, from its slot: the unbound variable it holds, or nil for
// an empty slot. False where the quick reading does not apply: a bound target, the literal
// mode, clauses being read or stored, a low stack.
[[gnu::always_inline]] inline bool Interpreter::quickTarget(Node* slot, Node*& target) {
    target = slot ? derefBound(slot) : nullptr;
    return !(target && target->kind != NK_VAR) && !literalMode && !store.readingClauses &&
           !store.storingClause && !stackLow();
}

// An assignment of a nested simple expression (kGoalNestedAssign), read as assignQuick reads
// one of a single operator on two leaves.
bool Interpreter::assignNested(Node* g, Frame* E) {
    Node* x = g->args;
    Node*& slot = E->slots[x->varno - 1];
    Node* target;
    if (!quickTarget(slot, target)) return false;
    Number value{};
    uint32_t nodes = 0;
    if (!operationValue(x->link, E, value, nodes)) return false;
    assignValue(slot, target, value, nodes);
    return true;
}

// A simple assignment (kGoalSimpleAssign: a variable taking one operator of two leaves), read
// off the clause text as the quick reading below reads it and with the same checks. False,
// with nothing done, wherever that reading would not decide it: the general one then runs.
bool Interpreter::assignQuick(Node* g, Frame* E) {
    if (g->spare & term::kGoalNestedAssign) return assignNested(g, E);
    Node* x = g->args;
    Node* expr = x->link;
    const Node* left = numberOperand(expr->args, E);
    if (!left) return false;
    const Node* right = numberOperand(expr->args->link, E);
    if (!right) return false;
    Node*& slot = E->slots[x->varno - 1];
    Node* target;
    if (!quickTarget(slot, target)) return false;
    Number value;
    if (computeOperator(expr->code, numberOf(left), numberOf(right), value)) return false;
    assignValue(slot, target, value, 3);  // the two operands' nodes and the value's
    return true;
}

void Interpreter::builtinAssign(Node* g, Frame* E) {
    Node* expr = g->args ? g->args->link : nullptr;
    Number quick;
    uint32_t nodes = 0;
    Node* v;
    if (!literalMode && !store.readingClauses && !store.storingClause &&
        (expr && isBuiltinKind(expr->kind) && expr->code >= kBiPlus && expr->code <= kBiMod
             ? binaryQuick(expr, E, quick, nodes)
             : evaluateQuick(expr, E, quick, nodes))) {
        // Only the value's node is made; the registry counts it with the operands' nodes
        // the evaluator would have made before it, in one run.
        size_t at = store.arenaTop();
        v = store.takeNode(quick.isInt ? NK_INT : NK_REAL);
        if (quick.isInt) v->ival = quick.i;
        else v->rval = quick.r;
        store.recordRun(nodes, at);
        if (store.heapLow()) store.pendingError = kErrHeapSpent;
        if (store.pendingError) takeStoreError();
    } else {
        v = evaluate(expr, E);
    }
    if (!v) return;
    Node* x = g->args;
    x = x->kind == NK_CVAR ? x : deref(x);
    if (x->kind == NK_CVAR) {
        Node*& slot = E->slots[x->varno - 1];
        if (!slot) {
            slot = v;
            return;
        }
        x = derefBound(slot);
    }
    if (x->kind == NK_VAR) {
        if (v->kind == NK_INT) {
            x->kind = NK_INT;
            x->ival = v->ival;
        } else {
            x->kind = NK_REF;
            x->target = v;
        }
        bind(x);
        return;
    }
    if (isNumber(x)) {
        successFlag = unify(x, v);
        return;
    }
    raiseWithChain(kErrBuiltinArgs);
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
