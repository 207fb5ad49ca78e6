// The report's forms.
#include "exercise/Report.h"

#include <algorithm>
#include <cstdio>

#include "platform/Cp866.h"
#include "toplevel/Interpreter.h"

namespace korventa::exercise {

namespace {

using platform::cp866ToUtf8;

// Turns a UTF-8 literal of this source into CP866, the encoding in which most lines here are put
// together, since exercise titles, queries and answers are CP866 too. The finished text goes
// through cp866ToUtf8 once on its way out; a string that is still UTF-8 must not be joined to it
// before that.
std::string u(const char* utf8) { return platform::utf8ToCp866(utf8); }

// "из N тестов" wants the genitive: "из 1 теста", "из 21 теста", else "тестов".
std::string ofCount(int n, const char* one, const char* many) {
    // The last digit decides, except that 11 in the last two digits takes the many form: 21 gives
    // 21 % 10 == 1 and 21 % 100 == 21, so `one`, while 11 and 111 both leave 11 and get `many`.
    return std::to_string(n) + " " + u(n % 10 == 1 && n % 100 != 11 ? one : many);
}

// A count and its noun in the nominative: one (1, 21), few (2 to 4, 22 to 24) or many.
std::string countOf(int n, const char* one, const char* few, const char* many) {
    const int d = n % 10, h = n % 100;
    // The teens are tested on the last two digits: 22 has d = 2, h = 22 and takes `few`, but 12
    // has d = 2, h = 12 and falls to `many`, as do 0, 5 and 11.
    const char* w = d == 1 && h != 11 ? one : d >= 2 && d <= 4 && (h < 12 || h > 14) ? few : many;
    return std::to_string(n) + " " + u(w);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Takes UTF-8 and returns the literal with its quotes. The bytes are read as unsigned because a
// signed char would make the bytes of Cyrillic letters negative, hence below 0x20, and they would
// be escaped as control characters instead of copied.
std::string jsonString(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Converts each CP866 element by itself before escaping it; an empty vector gives [].
std::string jsonList(const std::vector<std::string>& cp866) {
    std::string out = "[";
    for (size_t i = 0; i < cp866.size(); ++i) {
        if (i) out += ",";
        out += jsonString(cp866ToUtf8(cp866[i]));
    }
    return out + "]";
}

// Serves both attribute values and element text. The apostrophe needs no escape because the
// attributes written here stand in double quotes.
std::string xml(const std::string& utf8) {
    std::string out;
    for (unsigned char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters have no place in XML 1.0: they show as "?".
            if (c < 0x20 && c != '\n' && c != '\t') out += '?';
            else out += static_cast<char>(c);
        }
    }
    return out;
}

// A field without comma, quote or line break goes out unchanged. Otherwise it is wrapped in quotes
// and each inner quote is doubled, so a"b becomes "a""b", and a comma or line break inside no
// longer ends the field.
std::string csvField(const std::string& utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The keys go into the JSON and the JUnit type attribute without escaping, so they must stay plain
// ASCII with no quotes. Programs that read the reports may match on them, so renaming one changes
// the output format.
const char* verdictKey(const TestResult& r) {
    switch (r.verdict) {
    case TestResult::Passed: return "passed";
    case TestResult::WrongAnswers: return "wrong_answers";
    case TestResult::TooMany: return "too_many";
    case TestResult::TooFew: return "too_few";
    case TestResult::WrongOrder: return "wrong_order";
    case TestResult::Unexpected: return "unexpected";
    case TestResult::WrongError: return "wrong_error";
    case TestResult::WrongOutput: return "wrong_output";
    case TestResult::Failed:
        // A failed run is split further by how it ended, so that running out of steps or time and
        // a crash can be told from an ordinary error.
        switch (r.got.kind) {
        case Outcome::Budget: return "budget";
        case Outcome::Time: return "time";
        case Outcome::Crash: return "crash";
        default: return "error";
        }
    case TestResult::NotLoaded: return "not_loaded";
    case TestResult::Skipped: return "skipped";
    }
    return "";
}

// A program's note in the table: why it has no points at all.
std::string tableNote(const CheckReport& r) {
    // An unreadable file is looked at before a load fault, so its note wins if both are set. The
    // reason is held in UTF-8 and has to be converted, while loadText already returns CP866.
    if (r.unreadable) return u("файл не прочитан: ") + platform::utf8ToCp866(r.unreadableWhy);
    if (r.load.failed) return u("не загружена: ") + loadText(r.load);
    return {};
}

}  // namespace

std::string loadText(const LoadFault& l) {
    // These endings are told in words alone and return at once; the other kinds go on to the text
    // built from the error number.
    switch (l.kind) {
    case Outcome::Budget: return u("её запрос не окончился за отведённые шаги");
    case Outcome::Time: return u("её запрос не окончился за отведённое время");
    case Outcome::Crash: return u("программа аварийно завершилась");
    case Outcome::Stopped: return u("её запрос ждал ввода с клавиатуры");
    default: break;
    }
    std::string s = u("ошибка ") + std::to_string(l.error);
    if (l.line > 0) s += u(" в строке ") + std::to_string(l.line);
    std::string m = Interpreter::errorMessage(l.error);
    if (!m.empty()) s += ": " + m;
    return s;
}

std::string summaryLine(const CheckReport& r) {
    // The whole line is made in CP866 and converted here, so the result is UTF-8 and callers must
    // not convert it again. The nouns follow the second number of each pair: 5 of 21 reads "5 из
    // 21 теста".
    return cp866ToUtf8(u("Решено ") + std::to_string(r.passed()) + u(" из ") +
                       ofCount(r.run(), "теста", "тестов") + ", " + std::to_string(r.points()) +
                       u(" из ") + ofCount(r.maxPoints(), "балла", "баллов"));
}

std::vector<std::string> testDetails(const Exercise& ex, size_t index, const TestResult& r) {
    std::vector<std::string> d;
    // `index` is used unchecked, and before the verdict is looked at, so it must be the place of
    // this result's own test in ex.tests.
    const Test& t = ex.tests[index];
    if (r.verdict == TestResult::Passed || r.verdict == TestResult::Skipped ||
        r.verdict == TestResult::NotLoaded)
        return d;
    // The query comes first for every verdict that has details, so the list already holds one line
    // when the switch begins.
    d.push_back(u("запрос: ?- ") + t.query);
    switch (r.verdict) {
    case TestResult::WrongOutput:
        d.push_back(u("строка ") + std::to_string(r.outputLine) + u(" вывода"));
        // Only the first differing line is shown. An empty list means that side had no line there;
        // the quotes around a real line make leading and trailing spaces visible and tell an empty
        // line from none.
        d.push_back(u("  ожидалось: ") + (r.missing.empty() ? u("(ничего)") : quoted(r.missing[0])));
        d.push_back(u("  получено:  ") + (r.extra.empty() ? u("(ничего)") : quoted(r.extra[0])));
        if (r.got.outputCut) d.push_back(u("вывод слишком длинный: он обрезан"));
        break;
    case TestResult::WrongOrder:
        // The query already takes one place, so the limit of 4 lets in three expected answers,
        // matching the three received ones below.
        for (const std::string& a : r.expected.answers)
            if (d.size() < 4) d.push_back(u("ожидалось по порядку: ") + a);
        for (size_t i = 0; i < r.got.answers.size() && i < 3; ++i)
            d.push_back(u("получено по порядку:  ") + r.got.answers[i]);
        break;
    default:
        // Here the lists are not shortened: each missing answer is told, then each extra one.
        for (const std::string& a : r.missing) d.push_back(u("нет ожидаемого ответа: ") + a);
        for (const std::string& a : r.extra) d.push_back(u("лишний ответ: ") + a);
        if (r.got.answersCut) d.push_back(u("ответов больше ") + std::to_string(kMaxAnswers) + u(": дальше не проверялось"));
        break;
    }
    return d;
}

std::string textReport(const Exercise& ex, const CheckReport& r, int hiddenLeft) {
    std::string out;
    // Converts a CP866 line as it adds it. The program's name, the reason a file was unreadable
    // and the summary are UTF-8 already and are added to `out` directly, as a second conversion
    // would garble them.
    auto line = [&out](const std::string& cp) { out += cp866ToUtf8(cp) + "\n"; };
    line(u("Упражнение: ") + ex.title);
    out += "Программа: " + r.program + "\n\n";
    // Nothing was run, so the report ends here, without tests, summary or the count of hidden
    // tests.
    if (r.unreadable) {
        out += "Файл не прочитан: " + r.unreadableWhy + "\n";
        return out;
    }
    // Unlike an unreadable file, a load fault does not end the report: the tests not loaded are
    // passed over below and the summary still follows.
    if (r.load.failed) {
        line(u("Программа не загружена: ") + loadText(r.load));
        if (!r.load.lineText.empty()) line("    " + r.load.lineText);
        out += "\n";
    }
    for (size_t i = 0; i < r.tests.size(); ++i) {
        const TestResult& t = r.tests[i];
        if (t.verdict == TestResult::Skipped || t.verdict == TestResult::NotLoaded) continue;
        std::string head = u("Тест ") + t.name;
        if (t.hidden) head += u(" (скрытый)");
        // Results and definitions are matched by position, so r.tests must keep the order of
        // ex.tests and be no longer. A test budget of 0 means the exercise's own: with 0 and 1000
        // the text is made for 1000.
        const Test& def = ex.tests[i];
        line(head + ": " + verdictText(t, def.budget ? def.budget : ex.budget, ex.seconds));
        for (const std::string& d : testDetails(ex, i, t)) line("    " + d);
    }
    // The load fault has already put its empty line, so a second one is left out.
    if (!r.tests.empty() && !r.load.failed) out += "\n";
    out += summaryLine(r) + "\n";
    if (hiddenLeft > 0)
        line(u("Скрытых тестов: ") + std::to_string(hiddenLeft) + u(" (их проверит преподаватель)"));
    return out;
}

std::string tableReport(const Exercise& ex, const std::vector<CheckReport>& reports) {
    // Widths are counted in CP866, where a character is one byte; in UTF-8 a Cyrillic letter takes
    // two and the columns would drift. The heading's 9 letters are the least width and 40 the
    // most, beyond which pad cuts the name.
    size_t nameWidth = 9;  // "Программа"
    for (const CheckReport& r : reports)
        nameWidth = std::max(nameWidth, platform::utf8ToCp866(r.program).size());
    nameWidth = std::min<size_t>(nameWidth, 40);
    std::vector<size_t> widths;
    // A column holds the longer of its test number and its full points, plus two spaces between
    // columns: test 10 worth 5 points gets max(2, 1) + 2 = 4.
    for (size_t i = 0; i < ex.tests.size(); ++i)
        widths.push_back(std::max<size_t>(std::to_string(i + 1).size(),
                                          std::to_string(ex.tests[i].points).size()) + 2);
    auto pad = [](std::string cp, size_t w, bool right) {
        // The cut must come before the subtraction below, which is unsigned and would wrap to a
        // huge fill for a text longer than the column.
        if (cp.size() > w) cp.resize(w);
        std::string fill(w - cp.size(), ' ');
        return right ? fill + cp : cp + fill;
    };
    std::string out;
    const int total = ex.totalPoints();
    out += cp866ToUtf8(u("Упражнение: ") + ex.title + ", " + countOf(static_cast<int>(ex.tests.size()), "тест", "теста", "тестов") +
                       ", " + countOf(total, "балл", "балла", "баллов")) + "\n";
    std::string head = pad(u("Программа"), nameWidth, false);
    for (size_t i = 0; i < widths.size(); ++i) head += pad(std::to_string(i + 1), widths[i], true);
    head += pad(u("Итого"), 10, true);
    out += cp866ToUtf8(head) + "\n";
    for (const CheckReport& r : reports) {
        std::string row = pad(platform::utf8ToCp866(r.program), nameWidth, false);
        for (size_t i = 0; i < widths.size(); ++i) {
            // The dash marks a test with no result or a skipped one; a test that ran and earned
            // nothing shows 0.
            std::string cell = "-";
            if (i < r.tests.size() && r.tests[i].verdict != TestResult::Skipped)
                cell = std::to_string(r.tests[i].points);
            row += pad(cell, widths[i], true);
        }
        row += pad(std::to_string(r.points()) + "/" + std::to_string(total), 10, true);
        std::string note = tableNote(r);
        // The note comes last and is not padded, so its length disturbs no column.
        if (!note.empty()) row += "  " + note;
        out += cp866ToUtf8(row) + "\n";
    }
    return out;
}

std::string csvReport(const Exercise& ex, const std::vector<CheckReport>& reports) {
    std::string out = "Программа";
    for (size_t i = 0; i < ex.tests.size(); ++i) out += "," + std::to_string(i + 1);
    out += ",Итого,Из,Примечание\r\n";
    for (const CheckReport& r : reports) {
        out += csvField(r.program);
        // A skipped test leaves an empty field, which keeps it apart from a test that earned 0.
        for (const TestResult& t : r.tests)
            out += "," + (t.verdict == TestResult::Skipped ? std::string() : std::to_string(t.points));
        // A program with fewer results than the exercise has tests gets empty fields for the rest,
        // so the totals stay under their headings: no results and 5 tests give five bare commas.
        for (size_t i = r.tests.size(); i < ex.tests.size(); ++i) out += ",";
        out += "," + std::to_string(r.points()) + "," + std::to_string(ex.totalPoints()) + "," +
               csvField(cp866ToUtf8(tableNote(r))) + "\r\n";
    }
    return out;
}

std::string jsonReport(const Exercise& ex, const std::vector<CheckReport>& reports) {
    std::string out;
    // Escaped once, quotes included, and then pasted into each object. Since jsonString also
    // escapes line breaks, no value can split an object over two lines.
    const std::string exercise = jsonString(cp866ToUtf8(ex.title));
    for (const CheckReport& r : reports) {
        const std::string program = jsonString(r.program);
        for (size_t i = 0; i < r.tests.size(); ++i) {
            const TestResult& t = r.tests[i];
            if (t.verdict == TestResult::Skipped) continue;
            const Test& def = ex.tests[i];
            out += "{\"exercise\":" + exercise + ",\"program\":" + program +
                   ",\"test\":" + jsonString(cp866ToUtf8(t.name)) +
                   ",\"query\":" + jsonString(cp866ToUtf8(def.query)) +
                   ",\"verdict\":\"" + verdictKey(t) + "\"" +
                   ",\"message\":" +
                   jsonString(cp866ToUtf8(verdictText(t, def.budget ? def.budget : ex.budget, ex.seconds))) +
                   ",\"points\":" + std::to_string(t.points) +
                   ",\"max\":" + std::to_string(t.maxPoints) +
                   ",\"hidden\":" + (t.hidden ? "true" : "false");
            // A program that did not load gave no answers to compare, so its tests carry neither
            // list; the reason is in the note of the program's object.
            if (t.verdict != TestResult::Passed && t.verdict != TestResult::NotLoaded) {
                out += ",\"missing\":" + jsonList(t.missing) + ",\"extra\":" + jsonList(t.extra);
                if (t.got.kind == Outcome::Error) out += ",\"error\":" + std::to_string(t.got.error);
            }
            out += "}\n";
        }
        // The program's object is written even when it has no test objects, so an unreadable file
        // still appears, with loaded false and a note.
        out += "{\"exercise\":" + exercise + ",\"program\":" + program +
               ",\"summary\":" + jsonString(summaryLine(r)) +
               ",\"passed\":" + std::to_string(r.passed()) + ",\"tests\":" + std::to_string(r.run()) +
               ",\"points\":" + std::to_string(r.points()) + ",\"max\":" + std::to_string(r.maxPoints()) +
               ",\"loaded\":" + (r.unreadable || r.load.failed ? "false" : "true");
        std::string note = tableNote(r);
        if (!note.empty()) out += ",\"note\":" + jsonString(cp866ToUtf8(note));
        out += "}\n";
    }
    return out;
}

std::string junitReport(const Exercise& ex, const std::vector<CheckReport>& reports) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<testsuites name=\"" + xml(cp866ToUtf8(ex.title)) + "\">\n";
    for (const CheckReport& r : reports) {
        // Whatever ran without passing counts as a failure: 7 run and 5 passed give 2.
        const int failures = r.run() - r.passed();
        out += "  <testsuite name=\"" + xml(r.program) + "\" tests=\"" + std::to_string(r.run()) +
               "\" failures=\"" + std::to_string(r.unreadable ? 1 : failures) + "\" errors=\"0\">\n";
        if (r.unreadable) {
            // An unreadable file gets a test case of its own, named load, to carry the reason.
            out += "    <testcase name=\"load\" classname=\"" + xml(r.program) + "\">\n";
            out += "      <failure message=\"" + xml(r.unreadableWhy) + "\"/>\n    </testcase>\n";
        }
        for (size_t i = 0; i < r.tests.size(); ++i) {
            const TestResult& t = r.tests[i];
            if (t.verdict == TestResult::Skipped) continue;
            const Test& def = ex.tests[i];
            out += "    <testcase name=\"" + xml(cp866ToUtf8(u("Тест ") + t.name)) + "\" classname=\"" +
                   xml(r.program) + "\"";
            if (t.verdict == TestResult::Passed) {
                out += "/>\n";
                continue;
            }
            // For a program that did not load, the load fault is the message of each of its tests,
            // since testDetails returns nothing for them and the body of the failure stays empty.
            std::string message = t.verdict == TestResult::NotLoaded
                                      ? u("программа не загружена: ") + loadText(r.load)
                                      : verdictText(t, def.budget ? def.budget : ex.budget, ex.seconds);
            out += ">\n      <failure message=\"" + xml(cp866ToUtf8(message)) + "\" type=\"" +
                   verdictKey(t) + "\">";
            for (const std::string& d : testDetails(ex, i, t)) out += xml(cp866ToUtf8(d)) + "\n";
            out += "</failure>\n    </testcase>\n";
        }
        out += "  </testsuite>\n";
    }
    out += "</testsuites>\n";
    return out;
}

}  // namespace korventa::exercise
