// The forms of a check's report: the text a student or a teacher reads, the table of a class,
// and the machine-readable forms (CSV, JSON lines, JUnit XML). All in UTF-8, for standard
// output and files; the same report for the same programs on every run.
#pragma once
#include <string>
#include <vector>

#include "exercise/Check.h"

namespace korventa::exercise {

// One program's report: a line per test, what differs, and the summary line. `hiddenLeft`:
// hidden tests not run (a student's own check), said after the summary.
std::string textReport(const Exercise& ex, const CheckReport& r, int hiddenLeft);
// The summary line: "Решено 5 из 7 тестов, 8 из 10 баллов".
std::string summaryLine(const CheckReport& r);

// The class's table: a line per program, the points of each test and the total.
std::string tableReport(const Exercise& ex, const std::vector<CheckReport>& reports);
std::string csvReport(const Exercise& ex, const std::vector<CheckReport>& reports);
// A JSON object a line: one for each test run, then one for the program.
std::string jsonReport(const Exercise& ex, const std::vector<CheckReport>& reports);
std::string junitReport(const Exercise& ex, const std::vector<CheckReport>& reports);

// What a test's line says beyond its verdict (CP866 lines): the query, the first differences.
std::vector<std::string> testDetails(const Exercise& ex, size_t index, const TestResult& r);
// The load fault as one line (CP866).
std::string loadText(const LoadFault& l);

}  // namespace korventa::exercise
