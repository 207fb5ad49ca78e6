// The cut: the entries of the level stack at or above the cutting frame's level made negative,
// so that the goals they stand for offer no more alternatives.
#include "toplevel/Interpreter.h"

namespace korventa {

void engine::cutLevels(LevelEntry* levels, FloorEntry* floors, int depth, int64_t level) {
    // Entries are written only as the depth grows one step at a time, so the negative entries
    // between a negative entry and its floor stay negative until that entry is written again.
    int d = depth;
    while (d >= 0) {
        LevelEntry v = levels[d];
        if (v < 0) {
            int f = floors[d];
            d = f < d ? f : d - 1;
        } else if (v >= level) {
            levels[d] = -v;
            floors[d] = d - 1;
            --d;
        } else {
            break;
        }
    }
    // Every entry passed leads straight to where this cut stopped.
    for (int e = depth; e > d;) {
        int below = floors[e];
        floors[e] = d;
        e = below;
    }
}

void Interpreter::cut(Frame* E) {
    cutLevels(levelStack, cutFloor, solveDepth, E->level);
    successFlag = true;
}

}  // namespace korventa
