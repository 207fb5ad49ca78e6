// The search tree of one query, as a picture for the student: each goal as it was called, under
// it each clause that was tried with the goals of its body, every try marked as a success, a
// failure, or cut away with the cut that took it; the answers; the goal of a tracer's pause.
// The tree is built from the solver's ports (call, exit, redo, fail, and the commit of a clause
// whose body is a lone cut) and holds only text, so that it outlives the run that made it. It is
// bounded: past kTreeNodeLimit nodes it stops growing and says so where it was cut. Also the
// rows it is drawn in, shared by the text of `--tree` and the environment's window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace korventa::output {

// Nodes one query's tree may hold: enough for every exercise a beginner writes, a few
// hundred kilobytes at most, whatever a long run does past it.
constexpr uint32_t kTreeNodeLimit = 5000;

struct TreeNode {
    enum Kind : uint8_t {
        Query,    // the root, or a query a consulted file holds
        Goal,     // a goal as it was called
        Attempt,  // one clause tried for its goal
        Answer,   // an answer of the query, with its values
        Note,     // a line of its own: the end of the query, the cut of the tree
    };
    enum Outcome : uint8_t { Open, Succeeded, Failed };
    explicit TreeNode(Kind k = Goal) : kind(k) {}
    Kind kind;
    Outcome outcome = Open;
    bool builtin = false;   // Goal: a built-in (no clauses)
    bool running = false;   // Goal: called or retried, neither exited nor failed since
    bool alive = false;     // Goal: on the stack of goals that may still be retried
    std::string text;       // CP866: the goal, the query, the answer's values, the note
    uint32_t parent = 0;
    std::vector<uint32_t> children;
    int level = 0;            // Goal, Query: the depth of its call (the query's goals: 1)
    const void* key = nullptr;  // Goal: the goal the solver names it by at redo and fail
    uint32_t number = 0;      // Goal: its number in the picture, by which cuts are named
    uint32_t clauses = 0;     // Goal: the clauses its predicate had when it was called
    uint32_t tried = 0;       // Goal: clauses tried so far
    uint32_t current = 0;     // Goal, Query: where the goals of the try going on are placed
    uint32_t cutBy = 0;       // Goal: the cut (a goal's node) that took its untried clauses
    std::vector<uint32_t> answers;  // Attempt: the answers it led to, by number
};

// One row of the drawn tree: the connecting lines, then the node's line.
struct TreeRow {
    uint32_t node;       // the node, or kNoNode for a row of clauses cut away
    std::string text;    // CP866, box characters included
    bool hasChildren;    // the node can be folded
    bool folded;
};
constexpr uint32_t kNoNode = UINT32_MAX;

class SearchTree {
public:
    // A new tree for the query `text` (as written, without "?-"); nested: a query read by a
    // consult while the tree grows, which is placed under the goal that runs the consult.
    void beginQuery(const std::string& text, bool nested);
    // The end of the outermost query: failed (no further answer), or stopped (an error, F10).
    void endQuery(bool failed, bool stopped, int error);
    void endNested();

    // The ports. `key` names the goal at redo and fail as the call named it; `level` is its
    // call level in the query that is running.
    void call(const void* key, int level, const std::string& text, bool builtin, uint32_t clauses,
              bool isCut);
    void exit(int level);
    void redo(const void* key, int level);
    void fail(const void* key, int level);
    // A clause whose whole body is a cut committed its goal: its later clauses are cut away.
    void commit(const void* key, int level);
    void answer(const std::string& values);

    // False once the limit was reached: nothing more is recorded.
    bool growing() const { return growing_; }
    bool empty() const { return nodes_.size() <= 1; }
    // The node of the last port: the goal a tracer's pause stands at.
    uint32_t latest() const { return latest_; }
    const std::vector<TreeNode>& nodes() const { return nodes_; }
    void clear();

    // The rows of the tree, folded nodes without their descendants. `folded` has one entry
    // per node (missing entries: unfolded).
    std::vector<TreeRow> rows(const std::vector<bool>& folded) const;
    // The whole tree as text lines (CP866), for a handout.
    std::vector<std::string> lines() const;

private:
    uint32_t add(TreeNode node);
    uint32_t parentFor(int level);
    uint32_t findAlive(const void* key, int level) const;
    void unwindAbove(size_t place);
    // The node of the live goal `key` at `level` (a port's own level), the goals above it closed;
    // kNoNode while the tree does not grow or knows no such goal.
    uint32_t reachAlive(const void* key, int level);
    void newAttempt(uint32_t goal);
    void cutFrom(uint32_t cut, uint32_t goal);
    void label(const TreeNode& n, std::string& out) const;

    std::vector<TreeNode> nodes_ = std::vector<TreeNode>(1, TreeNode{TreeNode::Query});
    std::vector<uint32_t> alive_;   // goals called and not failed, in the order of their calls
    std::vector<int> levelBase_;    // per query running, the level its goals are placed from
    std::vector<uint32_t> queries_;  // the query nodes running, the outermost first
    uint32_t goals_ = 0;            // goals numbered so far
    uint32_t answers_ = 0;          // answers of the outermost query
    uint32_t latest_ = 0;
    bool growing_ = true;
};

// The environment's window over a tree: the interpreter asks for it at the prompt and at a
// tracer's pause, and the screen is as it was when it returns.
class SearchTreeViewer {
public:
    virtual void showSearchTree(const SearchTree& tree, bool paused) = 0;

protected:
    ~SearchTreeViewer() = default;
};

}  // namespace korventa::output
