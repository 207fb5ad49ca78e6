// The program text a run reads its clauses and queries from: a table of CP866 lines without
// line ends, which the run never writes. The environment's editor text, --run's file and the
// tests' programs supply it.
#pragma once
#include <cstdint>
#include <string>

namespace korventa::reader {

class LineSource {
public:
    // The index of the last line: a text has at least line 0.
    virtual int32_t lastLine() const = 0;
    // Line i, 0 <= i <= lastLine().
    virtual const std::string& line(int32_t i) const = 0;
    // The text's room in lines: a consulted file is read within the same room.
    virtual int32_t roomLines() const = 0;

protected:
    ~LineSource() = default;  // never owned through this interface
};

}  // namespace korventa::reader
