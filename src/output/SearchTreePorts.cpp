// The search tree's side of a run: the names of each clause's variables kept as the clause is
// stored, the goals written as the student wrote them (their variables by those names, not as
// "#"), the ports handed to the tree, and the query's start, answers and end.
#include <cstdio>

#include "output/SearchTree.h"
#include "toplevel/Interpreter.h"

namespace korventa {

using namespace term;

namespace {

// Characters of one goal's text in the tree: a long list is cut short, the rest of the tree
// stays readable.
constexpr size_t kGoalTextLength = 200;

// The answer's record, then the answer as the run shows it.
void answerIntoTree(Interpreter& in, Frame* queryFrame) {
    in.recordAnswer(queryFrame);
    in.treeAnswerShown(in, queryFrame);
}

}  // namespace

void Interpreter::noteClauseNames(Node* head) {
    if (!searchTree || head->record >= clauseLife.size()) return;
    const uint32_t id = head->record;
    treeNamePool.emplace_back(varNames + 1, varNames + 1 + queryVarCount);
    const TreeGoalNames names{static_cast<uint32_t>(treeNamePool.size() - 1), id, clauseLife[id].born};
    for (Node* g = clauseGoals(head); g; g = g->link) treeGoalNames[g] = names;
}

const std::vector<std::string>* Interpreter::namesOfGoal(const Node* raw) const {
    auto it = treeGoalNames.find(raw);
    if (it == treeGoalNames.end()) return nullptr;
    const TreeGoalNames& n = it->second;
    // A clause removed since, or its record given to another: its goals' nodes may be another's.
    if (n.record != 0 && (n.record >= clauseLife.size() || clauseLife[n.record].born != n.born ||
                          clauseLife[n.record].removed))
        return nullptr;
    return &treeNamePool[n.names];
}

// The run-time variables of `copy` named after the clause variables of `raw` they stand for.
void Interpreter::nameVariables(Node* raw, Node* copy, const std::vector<std::string>& names, int depth) {
    if (!raw || !copy || depth > 64) return;
    if (raw->kind == NK_CVAR) {
        Node* v = deref(copy);
        if (v->kind == NK_VAR && raw->varno >= 1 && raw->varno <= names.size()) treeVarNames[v] = names[raw->varno - 1];
        return;
    }
    copy = deref(copy);
    if (!isStructKind(raw->kind) || !isStructKind(copy->kind) || raw->functor != copy->functor) return;
    for (Node *a = raw->args, *b = copy->args; a && b; a = a->link, b = b->link)
        nameVariables(a, b, names, depth + 1);
}

void Interpreter::treeText(Node* t, const std::vector<std::string>* names, std::string& out, int depth) {
    if (out.size() > kGoalTextLength) return;
    if (!t || depth > 200) {
        out += "_";
        return;
    }
    t = deref(t);
    switch (t->kind) {
    case NK_INT: out += std::to_string(t->ival); return;
    case NK_REAL: {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.4f", t->rval);
        out += buf;
        return;
    }
    case NK_ATOM: out += t->atom->name; return;
    case NK_VAR: {
        auto it = treeVarNames.find(t);
        out += it == treeVarNames.end() ? std::string("_") : it->second;
        return;
    }
    case NK_CVAR:
        out += names && t->varno >= 1 && t->varno <= names->size() ? (*names)[t->varno - 1]
                                                                    : std::string("_");
        return;
    default: break;
    }
    if (!isStructKind(t->kind)) {
        out += "_";
        return;
    }
    // As the screen shows terms: the infix operators, from "," on in brackets; lists in brackets.
    if (isBuiltinKind(t->kind) && t->code >= kBiCutOp && t->code <= kBiMod) {
        const bool brackets = t->code >= kBiAnd;
        if (brackets) out += '(';
        treeText(t->args, names, out, depth + 1);
        out += ' ';
        out += t->functor->name;
        out += ' ';
        treeText(t->args ? t->args->link : nullptr, names, out, depth + 1);
        if (brackets) out += ')';
        return;
    }
    if (t->functor != dotAtom) {
        // A goal without arguments reads as its name, as the program wrote it ("!" too).
        const bool quote = !t->functor->startsWithLetter() && t->args;
        if (quote) out += '\'';
        out += t->functor->name;
        if (quote) out += '\'';
        if (!t->args) return;
        out += '(';
        for (Node* a = t->args; a; a = a->link) {
            treeText(a, names, out, depth + 1);
            if (out.size() > kGoalTextLength) return;
            if (a->link) out += ',';
        }
        out += ')';
        return;
    }
    out += '[';
    Node* cell = t;
    for (int n = 0; cell->args; ++n) {
        if (out.size() > kGoalTextLength) return;
        Node* element = cell->args;
        treeText(element, names, out, depth + 1);
        Node* tail = element->link;
        if (!tail) break;
        Node* d = deref(tail);
        if (d->kind == NK_STRUCT && d->functor == dotAtom) {
            if (!d->args) break;
            out += ',';
            cell = d;
            continue;
        }
        out += '!';
        treeText(tail, names, out, depth + 1);
        break;
    }
    out += ']';
}

std::string Interpreter::goalText(Node* goal, Frame* frame) {
    Node* raw = frame ? frame->current : nullptr;
    if (raw)
        if (const std::vector<std::string>* names = namesOfGoal(raw)) nameVariables(raw, goal, *names, 0);
    std::string text;
    treeText(goal, nullptr, text, 0);
    if (text.size() > kGoalTextLength) text = text.substr(0, kGoalTextLength) + "...";
    return text;
}

void Interpreter::recordPort(Node* goal, int port, Frame* frame) {
    output::SearchTree& tree = *searchTree;
    const int level = frame->level;
    switch (port) {
    case kPortCall: {
        Node* g = deref(goal);
        const bool builtin = g->kind == NK_BUILTIN;
        const uint32_t clauses = isStructKind(g->kind) && !builtin ? g->functor->clauseCount : 0;
        tree.call(g, level, goalText(g, frame), builtin, clauses, builtin && g->code == kBiCut);
        break;
    }
    case kPortExit: tree.exit(level); break;
    case kPortRedo: tree.redo(deref(goal), level); break;
    case kPortFail: tree.fail(deref(goal), level); break;
    case kPortCommit: tree.commit(deref(goal), level); break;
    default: break;
    }
    if (!tree.growing()) recording = false;  // full: the rest of the query runs as ever
}

void Interpreter::recordAnswer(Frame* queryFrame) {
    if (!recording) return;
    std::string values;
    for (int i = 1; i <= queryVarCount; ++i) {
        if (i > 1) values += ", ";
        values += varNames[i];
        values += " = ";
        treeText(queryFrame->slots[i - 1], nullptr, values, 0);
    }
    if (queryVarCount == 0) values = cp("Да");
    if (values.size() > kGoalTextLength) values = values.substr(0, kGoalTextLength) + "...";
    searchTree->answer(values);
    if (!searchTree->growing()) recording = false;
}

void Interpreter::beginTreeQuery(Node* firstGoal) {
    const bool nested = treeQueries > 0;
    ++treeQueries;
    treeNamePool.emplace_back(varNames + 1, varNames + 1 + queryVarCount);
    const TreeGoalNames names{static_cast<uint32_t>(treeNamePool.size() - 1), 0, 0};
    std::string text;
    for (Node* g = firstGoal; g; g = g->link) {
        treeGoalNames[g] = names;
        treeQueryGoals.push_back(g);
        treeText(g, &treeNamePool.back(), text, 0);
        if (g->link) text += ", ";
    }
    text += '.';
    if (nested && !recording) return;  // the tree is full, or the query that consults is not recorded
    searchTree->beginQuery(text, nested);
    if (!nested) {
        recording = true;
        if (answerHook != answerIntoTree) {
            treeAnswerShown = answerHook;
            answerHook = answerIntoTree;
        }
    }
}

void Interpreter::endTreeQuery(bool solved, int16_t ended) {
    if (treeQueries == 0) return;
    if (--treeQueries > 0) {
        if (recording) searchTree->endNested();
        return;
    }
    const bool stopped = ended > 0 && ended != kStopQueryDone;
    searchTree->endQuery(ended <= 0 && !solved, stopped, ended < kStopQueryDone ? ended : 0);
    recording = false;
    if (answerHook == answerIntoTree) answerHook = treeAnswerShown;
    // The query's nodes go with its storage: nothing may name them afterwards.
    for (Node* g : treeQueryGoals) treeGoalNames.erase(g);
    treeQueryGoals.clear();
    treeVarNames.clear();
    if (treeDone) treeDone(*searchTree);
}

void Interpreter::showSearchTree(bool paused) {
    if (!treeViewer || !searchTree) return;
    scr.flushSink();
    treeViewer->showSearchTree(*searchTree, paused);
}

}  // namespace korventa
