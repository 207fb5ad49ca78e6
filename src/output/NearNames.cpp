// The names near a misspelt one, for the "did you mean" of error 115 and of the program check.
#include "output/NearNames.h"

#include <algorithm>

#include "platform/Cp866.h"

namespace korventa::output {

namespace {

// CP866 letters in one case: Latin and Cyrillic.
uint8_t folded(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
    if (c >= 0x80 && c <= 0x8F) return static_cast<uint8_t>(c + 0x20);  // А..П -> а..п
    if (c >= 0x90 && c <= 0x9F) return static_cast<uint8_t>(c + 0x50);  // Р..Я -> р..я
    if (c == 0xF0) return 0xF1;                                          // Ё -> ё
    return c;
}

// Edits from one name to the other, a swap of two neighbours counting as one.
int editDistance(const std::string& a, const std::string& b) {
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

}  // namespace

// A name as the texts show it: a symbol operator's name without the blank that ends it.
std::string shownName(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::vector<std::string> nearNames(std::string_view name, int arity,
                                   std::span<const NameCandidate> candidates) {
    constexpr size_t kMaxSuggestions = 3;
    std::string key;
    for (char c : name) key.push_back(static_cast<char>(folded(static_cast<uint8_t>(c))));
    struct Near { int distance; bool otherArity; size_t order; const std::string* name; };
    std::vector<Near> found;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const NameCandidate& c = candidates[i];
        if (c.name == name || c.name.empty()) continue;
        std::string other;
        for (char ch : c.name) other.push_back(static_cast<char>(folded(static_cast<uint8_t>(ch))));
        // Short names are near everything short: only their other case counts for them.
        const size_t longer = std::max(key.size(), other.size());
        const int limit = longer <= 2 ? 0 : longer <= 5 ? 1 : 2;
        if (std::max(key.size(), other.size()) - std::min(key.size(), other.size()) >
            static_cast<size_t>(limit))
            continue;
        const int d = editDistance(key, other);
        if (d > limit) continue;
        found.push_back({d, arity >= 0 && c.arity >= 0 && c.arity != arity, i, &c.name});
    }
    std::sort(found.begin(), found.end(), [](const Near& a, const Near& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        if (a.otherArity != b.otherArity) return !a.otherArity;
        return a.order < b.order;
    });
    std::vector<std::string> names;
    for (const Near& f : found) {
        if (f.distance != found.front().distance) break;
        const std::string s = shownName(*f.name);
        if (std::find(names.begin(), names.end(), s) == names.end()) names.push_back(s);
        if (names.size() == kMaxSuggestions) break;
    }
    return names;
}

std::string didYouMean(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string text = platform::utf8ToCp866("Может быть, имелось в виду ");
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? platform::utf8ToCp866(" или ") : std::string(", ");
        text += names[i];
    }
    return text + "?";
}

}  // namespace korventa::output
