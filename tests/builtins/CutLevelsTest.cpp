// The cut passes over entries that earlier cuts made negative in one step: against the walk
// that visits every entry, over random runs of the solver's level stack (entries written as
// the depth grows, the depth falling back, cuts from frames of every level).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "toplevel/Interpreter.h"

namespace korventa {
namespace {

void cutEveryEntry(std::vector<LevelEntry>& levels, int depth, int level) {
    for (int d = depth; levels[d] >= level || levels[d] < 0; --d) {
        LevelEntry v = levels[d];
        levels[d] = static_cast<LevelEntry>(v < 0 ? v : -v);
        if (d == 0) break;
    }
}

TEST(CutLevels, MarksWhatTheWalkOverEveryEntryMarks) {
    constexpr int kSize = 300;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        std::vector<LevelEntry> quick(kSize + 2, 0), walk(kSize + 2, 0);
        std::vector<FloorEntry> floors(kSize + 2, 0);
        int depth = 0;
        for (int step = 0; step < 4000; ++step) {
            int what = static_cast<int>(rng() % 10);
            if (what < 5 && depth < kSize) {
                // A goal entered: its entry takes its frame's level, the one above it 0.
                ++depth;
                LevelEntry level = static_cast<LevelEntry>(1 + rng() % 12);
                quick[depth] = walk[depth] = level;
                quick[depth + 1] = walk[depth + 1] = 0;
            } else if (what < 7 && depth > 0) {
                depth -= static_cast<int>(1 + rng() % (depth < 6 ? depth : 6));
            } else {
                int level = static_cast<int>(1 + rng() % 12);
                cutLevels(quick.data(), floors.data(), depth, level);
                cutEveryEntry(walk, depth, level);
            }
            ASSERT_EQ(quick, walk) << "seed " << seed << ", step " << step;
        }
    }
}

}  // namespace
}  // namespace korventa
