// The term writer, in its two variants: writeTerm to the current output stream (quoting names
// when that is a file) and showTerm to the screen console. Built-in operators come out infix by
// their codes; everything else in functional or list form.
#include <cstdio>

#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

namespace {

// Nodes one write may visit. Every term a run can build has far fewer (the registries allow
// some fourteen thousand blocks) unless it shares subterms heavily; a cyclic term reaches it
// after a bounded amount of output.
constexpr uint32_t kMaxWriteNodes = 50000;

bool quoteOnConsole(const std::string& outputName) {
    return outputName != "user" && outputName != "LST:";
}

}  // namespace

void Interpreter::outText(std::string_view text) {
    switch (output.kind) {
    case OutputChannel::Console:
        scr.write(text);
        break;
    default:
        if (output.file && !output.failed) {
            if (std::fwrite(text.data(), 1, text.size(), output.file) != text.size()) {
                output.failed = true;
                if (!hasError()) errorCode = kErrSystem;
            }
        }
        break;
    }
}

void Interpreter::emit(std::string_view text, bool toScreen) {
    if (toScreen) scr.write(text);
    else outText(text);
}

void Interpreter::writeTerm(Node* t) {
    writeBudget = kMaxWriteNodes;
    writeAny(t, false);
}

void Interpreter::showTerm(Node* t) {
    writeBudget = kMaxWriteNodes;
    writeAny(t, true);
}

bool Interpreter::writeGuard() {
    if (hasError()) return false;
    if (writeBudget == 0 || stackLow()) {
        errorCode = kErrMachineStack;
        return false;
    }
    if (pollStops()) return false;  // a huge term written: F10 and Ctrl-C still reach it
    --writeBudget;
    return true;
}

void Interpreter::writeAny(Node* t, bool toScreen) {
    if (!writeGuard()) return;
    if (!t) {
        emit("#", toScreen);
        return;
    }
    t = deref(t);
    switch (t->kind) {
    case NK_INT:
        emit(std::to_string(t->ival), toScreen);
        return;
    case NK_REAL: {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%16.4f", t->rval);
        emit(buf, toScreen);
        return;
    }
    case NK_ATOM: {
        bool quote = !toScreen && quoteOnConsole(outputName) && t->atom != dotAtom;
        if (quote) emit("'", toScreen);
        emit(t->atom->name, toScreen);
        if (quote) emit("'", toScreen);
        return;
    }
    case NK_VAR:
        emit("#", toScreen);
        return;
    case NK_CVAR:
        if (!displayFrame) {
            std::string name = "_";
            name += std::to_string(t->varno);
            emit(name, toScreen);
        } else {
            writeAny(displayFrame->slots[t->varno - 1], toScreen);
        }
        return;
    default:
        break;
    }
    // The infix operators, ! to mod; from , on they are written in brackets.
    if (isBuiltinKind(t->kind) && t->code >= kBiCutOp && t->code <= kBiMod) {
        bool brackets = t->code >= kBiAnd;
        if (brackets) emit("(", toScreen);
        writeAny(t->args, toScreen);
        emit(" ", toScreen);
        emit(t->functor->name, toScreen);
        emit(" ", toScreen);
        writeAny(t->args ? t->args->link : nullptr, toScreen);
        if (brackets) emit(")", toScreen);
        return;
    }
    writeArgs(t, toScreen);
}

void Interpreter::writeArgs(Node* t, bool toScreen) {
    bool list = t->functor == dotAtom;
    if (!list) {
        const std::string& name = t->functor->name;
        bool quote = !t->functor->startsWithLetter() || (!toScreen && outputName != "user");
        if (quote) emit("'", toScreen);
        emit(name, toScreen);
        if (quote) emit("'", toScreen);
        emit("(", toScreen);
        for (Node* a = t->args; a; a = a->link) {
            writeAny(a, toScreen);
            if (hasError()) return;
            if (a->link) emit(",", toScreen);
        }
        emit(")", toScreen);
        return;
    }
    emit("[", toScreen);
    Node* cell = t;
    while (cell->args) {
        Node* element = cell->args;
        writeAny(element, toScreen);
        if (hasError()) return;
        Node* tail = element->link;
        if (!tail) break;
        Node* d = deref(tail);
        if (d->kind == NK_STRUCT && d->functor == dotAtom) {
            if (!d->args) break;  // the empty list ends it
            if (!writeGuard()) return;
            emit(",", toScreen);
            cell = d;
            continue;
        }
        emit("!", toScreen);
        writeAny(tail, toScreen);
        break;
    }
    emit("]", toScreen);
}


}  // namespace korventa
