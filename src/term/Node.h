// Term nodes, atoms and binding frames: the records every other subsystem reads and builds.
// A node is one fixed-size record whatever its kind; a run-time variable is bound in place (its
// value overlays `ival`/`atom`/`target`) and unbound by resetting its kind.
#pragma once
#include <cstdint>
#include <string>

namespace korventa::term {

enum NodeKind : uint8_t {
    NK_INT = 0,        // 16-bit integer
    NK_REAL = 1,       // real number
    NK_ATOM = 2,       // atom constant
    NK_STRUCT = 3,     // functor(args...), also a clause head with its body
    NK_VAR = 4,        // run-time variable, bound in place and trailed
    NK_CVAR = 5,       // clause variable 1..40, resolved through a frame
    NK_BUILTIN = 6,    // structure naming a built-in or a predefined operator (`code`)
    NK_BUILTIN_V = 7,  // the same, holding clause variables: instantiated before use
    NK_REF = 8,        // indirection
    NK_STRUCT_V = 9,   // NK_STRUCT holding clause variables
};
constexpr int kKindCount = 10;

struct Atom;

// Four words on a 64-bit machine: a fifth fewer bytes for every term than with a fifth word,
// and fewer nodes that straddle two cache lines.
struct Node {
    Node* link;  // next argument / next body goal / next clause / next free node
    union {
        int16_t ival;    // NK_INT
        double rval;     // NK_REAL
        Atom* atom;      // NK_ATOM
        Atom* functor;   // structures (same place as `atom`)
        Node* target;    // NK_REF
        uint8_t varno;   // NK_CVAR
    };
    Node* args;  // structures: first argument, nil for none
    int16_t code;  // built-in kinds: built-in number or 100 + operator position
    uint8_t kind;
    uint8_t flags;  // body goals in the database: kGoalMeasured, kGoalEvaluates, ...;
                    // a structure made in a variable's place: kMadeFromVariable
    union {
        uint32_t record;      // clause heads in the database: the index of the clause's record
        uint32_t goalBlocks;  // body goals in the database: the blocks an instantiation takes
    };
};
static_assert(sizeof(void*) != 8 || sizeof(Node) == 32);

constexpr uint8_t kGoalMeasured = 1;
constexpr uint8_t kGoalEvaluates = 2;
// Every variable of the goal has been met earlier in its clause: its frame holds them all.
constexpr uint8_t kGoalKnownVariables = 4;
// Every argument of the goal is a variable or a constant: a built-in may read it through its
// frame without a copy.
constexpr uint8_t kGoalLeafArguments = 8;

inline bool isStructKind(uint8_t k) { return k == NK_STRUCT || (k >= NK_BUILTIN && k != NK_REF); }
inline bool isBuiltinKind(uint8_t k) { return k == NK_BUILTIN || k == NK_BUILTIN_V; }

inline Node* deref(Node* n) {
    while (n && n->kind == NK_REF) n = n->target;
    return n;
}
// deref of a term that is there: the matcher's inner loops spare the test for nil.
inline Node* derefBound(Node* n) {
    while (n->kind == NK_REF) n = n->target;
    return n;
}

// An interned name of 0..80 characters (CP866). Atoms compare by address.
struct Atom {
    Atom* next;          // creation order
    std::string name;
    int16_t builtinSlot; // first slot of the built-in name table holding this name, 0 for none
    uint8_t operatorSlot = 0;  // first place among the operators every run starts with, or 0
    uint32_t firstClause;  // database records of this functor's clauses, 0 for none
    uint32_t lastClause;
    uint32_t clauseCount;  // clauses in the database with this functor
    uint32_t indexSlot;    // its first-argument index among the database's, 0 for none
    bool startsWithLetter() const;
};

// The bindings of one clause activation. `cap` is the number of slots the frame was made with;
// slots[i - 1] holds clause variable i.
struct Frame {
    Frame* parent;
    Node* current;
    // The call level: below 255 in the small memory model; in the large one a deterministic
    // recursion goes on for as long as it runs.
    uint64_t level;
    // The slots that matter: those of the clause the frame holds (a copy takes no more).
    uint8_t used;
    // At most the 40 variables of a clause.
    uint8_t cap;
    Node* slots[1];
};

}  // namespace korventa::term
