// The search tree built from the solver's ports. The solver shows an exit only for the goal
// whose body it finished in its own frame, and no fail for the goals of a body that ran in the
// same activation as the one that failed: so an exit closes every goal still running at its
// level and deeper, a call closes the goals still running at its level or deeper, and a redo
// or a fail names its goal (by the solver's goal node and level) and ends every goal called
// after it.
#include "output/SearchTree.h"

#include "platform/Cp866.h"

namespace korventa::output {

namespace {

std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

// Box characters of CP866 for the lines that join a node to its parent.
const std::string kBranch = "\xC3\xC4";     // ├─
const std::string kLastBranch = "\xC0\xC4";  // └─
const std::string kFoldedBranch = "\xC3+";   // ├+
const std::string kFoldedLast = "\xC0+";     // └+
const std::string kThrough = "\xB3 ";        // │

}  // namespace

void SearchTree::clear() {
    nodes_.assign(1, TreeNode{TreeNode::Query});
    alive_.clear();
    levelBase_.clear();
    queries_.clear();
    goals_ = 0;
    answers_ = 0;
    latest_ = 0;
    growing_ = true;
}

uint32_t SearchTree::add(TreeNode node) {
    if (!growing_) return kNoNode;
    if (nodes_.size() + 1 >= kTreeNodeLimit) {
        // The note stands where the next node would have been.
        growing_ = false;
        TreeNode note{TreeNode::Note};
        note.parent = node.parent;
        note.text = cp("... дерево обрезано: больше ") + std::to_string(kTreeNodeLimit) + cp(" узлов");
        nodes_[note.parent].children.push_back(static_cast<uint32_t>(nodes_.size()));
        nodes_.push_back(std::move(note));
        return kNoNode;
    }
    const uint32_t id = static_cast<uint32_t>(nodes_.size());
    nodes_[node.parent].children.push_back(id);
    nodes_.push_back(std::move(node));
    return id;
}

void SearchTree::beginQuery(const std::string& text, bool nested) {
    if (!nested) {
        clear();
        nodes_[0].text = "?- " + text;
        nodes_[0].running = true;
        queries_.push_back(0);
        levelBase_.push_back(0);
        return;
    }
    // Placed under the goal that reads the file, one level below it.
    int level = 1;
    for (size_t i = alive_.size(); i-- > 0;) {
        if (nodes_[alive_[i]].running) {
            level = nodes_[alive_[i]].level + 1;
            break;
        }
    }
    TreeNode q{TreeNode::Query};
    q.text = "?- " + text;
    q.level = level;
    q.parent = parentFor(level);
    q.running = q.alive = true;
    const uint32_t id = add(std::move(q));
    if (id != kNoNode) {
        nodes_[id].current = id;
        alive_.push_back(id);
    }
    queries_.push_back(id);
    levelBase_.push_back(level);
}

void SearchTree::endNested() {
    if (queries_.size() <= 1) return;
    const uint32_t q = queries_.back();
    queries_.pop_back();
    levelBase_.pop_back();
    if (q == kNoNode) return;
    for (size_t i = alive_.size(); i-- > 0;) {
        if (alive_[i] == q) {
            unwindAbove(i);
            alive_.pop_back();
            nodes_[q].alive = nodes_[q].running = false;
            break;
        }
    }
}

void SearchTree::endQuery(bool failed, bool stopped, int error) {
    while (queries_.size() > 1) endNested();
    // No further answer: every goal still running has failed, whether or not the solver
    // showed its fail.
    if (failed && !alive_.empty()) {
        alive_.insert(alive_.begin(), 0);
        unwindAbove(0);
        alive_.clear();
    }
    std::string text;
    if (stopped) {
        text = cp("прервано");
        if (error > 0) text += cp(": ошибка ") + std::to_string(error);
    } else if (failed) {
        text = answers_ == 0 ? cp("Нет") : cp("больше ответов нет");
    }
    queries_.clear();
    levelBase_.clear();
    nodes_[0].running = false;
    if (text.empty()) return;
    // Past the limit too: the end of the query is always said.
    TreeNode note{TreeNode::Note};
    note.text = std::move(text);
    nodes_[0].children.push_back(static_cast<uint32_t>(nodes_.size()));
    nodes_.push_back(std::move(note));
}

// The place for the goals called at `level`: the try going on of the goal running one level
// up. Goals still running at this level or deeper have exited without the solver saying so.
uint32_t SearchTree::parentFor(int level) {
    for (size_t i = alive_.size(); i-- > 0;) {
        TreeNode& n = nodes_[alive_[i]];
        if (!n.running) continue;
        if (n.level >= level && n.kind == TreeNode::Goal) {
            n.running = false;
            n.outcome = TreeNode::Succeeded;
            if (n.current) nodes_[n.current].outcome = TreeNode::Succeeded;
            continue;
        }
        if (n.level < level) return n.current;
    }
    return queries_.empty() || queries_.back() == kNoNode ? 0 : queries_.back();
}

uint32_t SearchTree::findAlive(const void* key, int level) const {
    for (size_t i = alive_.size(); i-- > 0;) {
        const TreeNode& n = nodes_[alive_[i]];
        if (n.kind == TreeNode::Goal && n.key == key && n.level == level) return static_cast<uint32_t>(i);
    }
    return kNoNode;
}

// The goals called after the one at `place` are over: those still running failed.
void SearchTree::unwindAbove(size_t place) {
    while (alive_.size() > place + 1) {
        TreeNode& n = nodes_[alive_.back()];
        if (n.running && n.kind == TreeNode::Goal) {
            if (n.current) nodes_[n.current].outcome = TreeNode::Failed;
            if (n.outcome != TreeNode::Succeeded) n.outcome = TreeNode::Failed;
        }
        n.running = n.alive = false;
        alive_.pop_back();
    }
}

void SearchTree::newAttempt(uint32_t goal) {
    TreeNode a{TreeNode::Attempt};
    a.parent = goal;
    const uint32_t id = add(std::move(a));
    TreeNode& g = nodes_[goal];
    ++g.tried;
    g.current = id == kNoNode ? 0 : id;
}

void SearchTree::call(const void* key, int level, const std::string& text, bool builtin,
                      uint32_t clauses, bool isCut) {
    if (!growing_) return;
    level += levelBase_.empty() ? 0 : levelBase_.back();
    TreeNode g{TreeNode::Goal};
    g.parent = parentFor(level);
    g.key = key;
    g.level = level;
    g.text = text;
    g.builtin = builtin;
    g.clauses = clauses;
    g.number = goals_ + 1;
    g.running = !builtin;
    g.alive = true;
    g.outcome = builtin ? TreeNode::Succeeded : TreeNode::Open;
    const uint32_t parent = g.parent;
    const uint32_t id = add(std::move(g));
    if (id == kNoNode) return;
    ++goals_;
    alive_.push_back(id);
    latest_ = id;
    if (!builtin && clauses > 0) newAttempt(id);
    if (isCut) cutFrom(id, parent);
}

void SearchTree::exit(int level) {
    if (!growing_) return;
    level += levelBase_.empty() ? 0 : levelBase_.back();
    for (size_t i = alive_.size(); i-- > 0;) {
        TreeNode& n = nodes_[alive_[i]];
        if (!n.running || n.kind != TreeNode::Goal || n.level < level) continue;
        n.running = false;
        n.outcome = TreeNode::Succeeded;
        if (n.current) nodes_[n.current].outcome = TreeNode::Succeeded;
        if (n.level == level) {
            latest_ = alive_[i];
            return;
        }
    }
}

uint32_t SearchTree::reachAlive(const void* key, int level) {
    if (!growing_) return kNoNode;
    level += levelBase_.empty() ? 0 : levelBase_.back();
    const uint32_t place = findAlive(key, level);
    if (place == kNoNode) return kNoNode;
    unwindAbove(place);
    return alive_[place];
}

void SearchTree::redo(const void* key, int level) {
    const uint32_t id = reachAlive(key, level);
    if (id == kNoNode) return;
    TreeNode& g = nodes_[id];
    // A try that had not exited failed; one that had, succeeded and was gone back into.
    if (g.running && g.current) nodes_[g.current].outcome = TreeNode::Failed;
    g.running = true;
    latest_ = id;
    newAttempt(id);
}

void SearchTree::fail(const void* key, int level) {
    const uint32_t id = reachAlive(key, level);
    if (id == kNoNode) return;
    TreeNode& g = nodes_[id];
    if (g.running && g.current) nodes_[g.current].outcome = TreeNode::Failed;
    if (g.outcome != TreeNode::Succeeded || g.builtin) g.outcome = TreeNode::Failed;
    g.running = g.alive = false;
    alive_.pop_back();
    latest_ = id;
}

void SearchTree::commit(const void* key, int level) {
    if (!growing_) return;
    level += levelBase_.empty() ? 0 : levelBase_.back();
    const uint32_t place = findAlive(key, level);
    if (place == kNoNode) return;
    const uint32_t goal = alive_[place];
    const uint32_t attempt = nodes_[goal].current;
    if (!attempt) return;
    TreeNode c{TreeNode::Goal};
    c.parent = attempt;
    c.level = level + 1;
    c.text = "!";
    c.builtin = true;
    c.number = goals_ + 1;
    c.outcome = TreeNode::Succeeded;
    const uint32_t id = add(std::move(c));
    if (id == kNoNode) return;
    ++goals_;
    cutFrom(id, attempt);
}

// The cut `cut`, a goal of the try `scope` (or of a query): the goal that try belongs to and
// every goal called within the try since loses the clauses it had not tried yet.
void SearchTree::cutFrom(uint32_t cut, uint32_t scope) {
    auto within = [&](uint32_t n) {
        for (; n != 0; n = nodes_[n].parent)
            if (n == scope) return true;
        return scope == 0;
    };
    auto take = [&](TreeNode& g) {
        if (!g.builtin && g.cutBy == 0 && g.tried < g.clauses) g.cutBy = cut;
    };
    for (uint32_t n : alive_)
        if (n != cut && nodes_[n].kind == TreeNode::Goal && within(n)) take(nodes_[n]);
    if (nodes_[scope].kind == TreeNode::Attempt) take(nodes_[nodes_[scope].parent]);
}

void SearchTree::answer(const std::string& values) {
    if (!growing_) return;
    const uint32_t q = queries_.empty() || queries_.back() == kNoNode ? 0 : queries_.back();
    uint32_t number = 1;
    for (uint32_t c : nodes_[q].children)
        if (nodes_[c].kind == TreeNode::Answer) ++number;
    if (q == 0) answers_ = number;
    TreeNode a{TreeNode::Answer};
    a.parent = q;
    a.text = cp("ответ ") + std::to_string(number) + ": " + values;
    const uint32_t id = add(std::move(a));
    if (id == kNoNode) return;
    // The tries the answer came through.
    for (uint32_t n : alive_) {
        const TreeNode& g = nodes_[n];
        if (g.kind == TreeNode::Goal && g.current && !g.builtin) nodes_[g.current].answers.push_back(number);
    }
    latest_ = id;
}

void SearchTree::label(const TreeNode& n, std::string& out) const {
    auto outcome = [&](TreeNode::Outcome o) {
        if (o == TreeNode::Succeeded) out += cp(": успех");
        else if (o == TreeNode::Failed) out += cp(": неудача");
    };
    switch (n.kind) {
    case TreeNode::Goal:
        out += '[' + std::to_string(n.number) + "] " + n.text;
        outcome(n.outcome);
        break;
    case TreeNode::Attempt: {
        const TreeNode& goal = nodes_[n.parent];
        uint32_t k = 1;
        for (uint32_t c : goal.children) {
            if (&nodes_[c] == &n) break;
            if (nodes_[c].kind == TreeNode::Attempt) ++k;
        }
        out += cp("клауза ") + std::to_string(k);
        outcome(n.outcome);
        for (size_t i = 0; i < n.answers.size(); ++i) {
            if (i == 3) {
                out += ", ...";
                break;
            }
            out += (i == 0 ? cp(", ответ ") : std::string(", ")) + std::to_string(n.answers[i]);
        }
        break;
    }
    default: out += n.text; break;
    }
}

std::vector<TreeRow> SearchTree::rows(const std::vector<bool>& folded) const {
    std::vector<TreeRow> out;
    auto isFolded = [&](uint32_t n) { return n < folded.size() && folded[n]; };
    // A row of its own, not a node's: clauses whose heads did not match, one after another, or
    // the clauses a cut took before they were tried.
    enum Span : uint8_t { NodeRow, Unmatched, CutAway };
    struct Visit {
        uint32_t node;  // the node; for a span, the goal whose clauses it names
        std::string prefix;
        bool last;
        Span span = NodeRow;
        uint32_t from = 0, to = 0;  // a span's clauses
    };
    auto cutRow = [&](const TreeNode& n) {
        return n.kind == TreeNode::Goal && n.cutBy && n.tried < n.clauses;
    };
    auto headOnly = [&](uint32_t c) {
        const TreeNode& a = nodes_[c];
        return a.kind == TreeNode::Attempt && a.outcome == TreeNode::Failed && a.children.empty();
    };
    // Depth first without recursion: a tree of thousands of nested goals draws like any other.
    std::vector<Visit> stack;
    std::vector<Visit> items;
    auto pushChildren = [&](uint32_t n, const std::string& prefix) {
        const TreeNode& node = nodes_[n];
        items.clear();
        uint32_t clause = 0;
        for (size_t i = 0; i < node.children.size(); ++i) {
            const uint32_t c = node.children[i];
            if (nodes_[c].kind == TreeNode::Attempt) ++clause;
            if (headOnly(c)) {
                if (!items.empty() && items.back().span == Unmatched && items.back().to + 1 == clause) {
                    items.back().to = clause;
                    continue;
                }
                items.push_back({n, prefix, false, Unmatched, clause, clause});
                continue;
            }
            items.push_back({c, prefix, false});
        }
        if (cutRow(node)) items.push_back({n, prefix, false, CutAway, node.tried + 1, node.clauses});
        if (!items.empty()) items.back().last = true;
        for (size_t i = items.size(); i-- > 0;) stack.push_back(std::move(items[i]));
    };
    auto clausesText = [&](uint32_t from, uint32_t to) {
        return from == to ? cp("клауза ") + std::to_string(from)
                          : cp("клаузы ") + std::to_string(from) + "-" + std::to_string(to);
    };
    {
        TreeRow root{0, {}, !nodes_[0].children.empty(), isFolded(0)};
        label(nodes_[0], root.text);
        out.push_back(std::move(root));
    }
    if (!isFolded(0)) pushChildren(0, {});
    while (!stack.empty()) {
        Visit v = std::move(stack.back());
        stack.pop_back();
        const std::string branch = v.last ? kLastBranch : kBranch;
        if (v.span == Unmatched) {
            out.push_back({kNoNode, v.prefix + branch + clausesText(v.from, v.to) +
                                        cp(": заголовок не подошёл"), false, false});
            continue;
        }
        if (v.span == CutAway) {
            const TreeNode& goal = nodes_[v.node];
            out.push_back({kNoNode, v.prefix + branch + clausesText(v.from, v.to) +
                                        cp(": отсечено ! [") + std::to_string(nodes_[goal.cutBy].number) + "]",
                           false, false});
            continue;
        }
        const TreeNode& n = nodes_[v.node];
        const bool children = !n.children.empty() || cutRow(n);
        const bool fold = children && isFolded(v.node);
        TreeRow row{v.node, v.prefix, children, fold};
        row.text += fold ? (v.last ? kFoldedLast : kFoldedBranch) : branch;
        label(n, row.text);
        out.push_back(std::move(row));
        if (!fold) pushChildren(v.node, v.prefix + (v.last ? std::string("  ") : kThrough));
    }
    return out;
}

std::vector<std::string> SearchTree::lines() const {
    std::vector<std::string> out;
    for (TreeRow& r : rows({})) out.push_back(std::move(r.text));
    return out;
}

}  // namespace korventa::output
