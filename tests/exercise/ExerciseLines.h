// The text of an exercise or a program written in a test as UTF-8 with "\n", split into the
// CP866 lines the checker takes.
#pragma once
#include <string>
#include <vector>

#include "platform/Cp866.h"

namespace korventa::exercise::testing {

inline std::vector<std::string> lines(const std::string& utf8) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : platform::utf8ToCp866(utf8)) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

}  // namespace korventa::exercise::testing
