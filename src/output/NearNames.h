// Near names: the names a misspelt one may have meant, within a small edit distance, and the
// sentence that offers them. Used by the report of error 115 and by the program check.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korventa::output {

// A name a misspelt one may have meant, with the number of arguments it takes.
struct NameCandidate {
    std::string name;  // CP866
    int arity = -1;    // -1: any
};

// The candidates nearest to `name` within a small edit distance (letter case not counted, so
// that "пс" finds "ПС"), at most three, the same arity first; none for the name itself.
std::vector<std::string> nearNames(std::string_view name, int arity,
                                   std::span<const NameCandidate> candidates);

// "Может быть, имелось в виду A или B?" for the names (CP866), empty for none.
std::string didYouMean(const std::vector<std::string>& names);

// A name as the texts show it: a symbol operator's name without the blank that ends it.
std::string shownName(std::string name);

}  // namespace korventa::output
