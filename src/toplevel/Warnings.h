// The program check: before a run, the program text is read as the run will read it (the same
// line input, comment lines, tokenizer, operators and parser), nothing is stored or solved, and
// what is probably a beginner's mistake is listed with its place: a variable met once in a
// clause, two variable names the system takes for one, a name in capitals where a variable was
// meant, a goal whose predicate has no clauses, and clauses of one predicate split by others.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/NearNames.h"
#include "reader/LineSource.h"
#include "term/Store.h"

namespace korventa {

struct ProgramWarning {
    int32_t line = 0;  // the text's line, from 0
    int column = 0;    // from 0
    std::string text;  // CP866
};

struct CheckSettings {
    char markers = '0';         // the comment-marker digit of the run to come
    int firstLineNumber = 0;    // how the text's first line is numbered in the texts
    term::MemoryModel model = term::MemoryModel::Small;  // the run's, for the room it reads in
};

// The warnings for the text, in the order of their places.
std::vector<ProgramWarning> checkProgram(const reader::LineSource& text, const CheckSettings& settings);

// The near names the warnings offer (output/NearNames.h), under the names the check uses.
using output::NameCandidate;
using output::nearNames;
using output::didYouMean;

}  // namespace korventa
