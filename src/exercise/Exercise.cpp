// The exercise file: its keys and sections in either language, read line by line.
#include "exercise/Exercise.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/Cp866.h"
#include "platform/ProgramFile.h"
#include "platform/Text.h"

namespace korventa::exercise {

namespace {

using platform::utf8ToCp866;

// Reads exercise files, recognises them by their beginning, and derives the name of the student's
// program. readExercise loads the file and passes its lines to parseExercise, which feeds them one
// by one to a Parser and then calls finish. The Parser remembers the current section and gathers
// one test at a time, moving it into the exercise when the next section head or the end of the
// file comes. The first fault stops the reading and leaves its line and message in the
// ExerciseError. isExerciseFile takes a lighter path, giving only the first lines to
// looksLikeExercise. Lines arrive in CP866 while literals here are UTF-8, so Russian words go
// through cp before they are compared or stored.
std::string cp(const char* utf8) { return utf8ToCp866(utf8); }

// A key's or a section's two spellings (UTF-8 in the source, compared as CP866 without regard
// to case).
struct Word {
    const char* ru;
    const char* en;
};

// The whole text has to match, so "tests" is not "test". The English spelling needs no conversion,
// ASCII being the same in CP866.
bool is(std::string_view text, const Word& w) {
    return platform::equalsIgnoringCase(text, cp(w.ru)) ||
           platform::equalsIgnoringCase(text, w.en);
}

// kNo and kNone share the Russian word but not the English one: "no" is a line of a test, "none" a
// value of "files". Hence "files: no" asks for a file named "no".
constexpr Word kTitle{"название", "title"}, kTitleEn{"название.en", "title.en"},
    kBudget{"шаги", "budget"}, kTime{"время", "time"}, kFiles{"файлы", "files"},
    kTask{"задание", "task"}, kTaskEn{"задание.en", "task.en"}, kStarter{"заготовка", "starter"},
    kModel{"образец", "model"}, kTest{"тест", "test"}, kQuery{"запрос", "query"},
    kAnswer{"ответ", "answer"}, kNo{"нет", "no"}, kError{"ошибка", "error"},
    kOutput{"вывод", "output"}, kInOrder{"по порядку", "in order"}, kPoints{"баллы", "points"},
    kHidden{"скрытый", "hidden"}, kInput{"ввод", "input"}, kYes{"да", "yes"},
    kNone{"нет", "none"};

// Blanks are spaces and tabs only; a text of nothing else comes back empty.
std::string trimmed(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// "key: value" or a bare "key": false for a line without a key.
bool splitKey(const std::string& line, std::string& key, std::string& value, bool& hasValue) {
    // The first colon divides the line, so a value may hold more of them: "title: A: B" gives the
    // key "title" and the value "A: B".
    size_t colon = line.find(':');
    hasValue = colon != std::string::npos;
    key = trimmed(hasValue ? std::string_view(line).substr(0, colon) : std::string_view(line));
    value = hasValue ? trimmed(std::string_view(line).substr(colon + 1)) : std::string();
    return !key.empty();
}

// Digits only, without sign or blanks. At most 12 of them keep v below 10^12, so it cannot
// overflow before it is compared with the limit. With a limit of 600, "600" passes and "601" does
// not; out is written only on success.
bool number(const std::string& text, uint64_t limit, uint64_t& out) {
    if (text.empty() || text.size() > 12) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > limit) return false;
    out = v;
    return true;
}

// Trailing empty lines of a text section say nothing.
void trimEnd(std::vector<std::string>& lines) {
    while (!lines.empty() && trimmed(lines.back()).empty()) lines.pop_back();
}

// Reading starts in Top and no section head leads back there, so a "title:" line after "== task"
// is simply task text.
enum class Section { Top, Task, TaskEn, Starter, Model, Test };

// Writes straight into the caller's exercise and error, which must outlive it. Call line for each
// line in order, stop at the first false, and call finish once at the end.
class Parser {
public:
    Parser(Exercise& ex, ExerciseError& err) : ex(ex), err(err) {}

    // Trailing blanks go but leading ones stay, since the starter and the model are program text
    // whose indentation is kept.
    bool line(int number, const std::string& raw) {
        lineNo = number;
        std::string text = raw;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        // Tested before the section is looked at, so a line starting with "==" ends even a task or
        // a model. With a blank before it, " == x" stays ordinary text there.
        if (text.rfind("==", 0) == 0) return section(trimmed(std::string_view(text).substr(2)));
        switch (current) {
        case Section::Task: ex.task.push_back(text); return true;
        case Section::TaskEn: ex.taskEn.push_back(text); return true;
        case Section::Starter: ex.starter.push_back(text); return true;
        case Section::Model: ex.model.push_back(text); return true;
        case Section::Top: return topLine(text);
        case Section::Test: return testLine(text);
        }
        return true;
    }

    bool finish() {
        // No section head follows the last test, so it is stored here; without this call it would
        // be lost.
        if (!endTest()) return false;
        trimEnd(ex.task);
        trimEnd(ex.taskEn);
        trimEnd(ex.starter);
        trimEnd(ex.model);
        lineNo = 0;
        if (ex.title.empty()) return fail("нет названия упражнения (строка \"название: ...\")");
        if (ex.tests.empty()) return fail("в упражнении нет ни одного теста");
        // A test that states no expectation keeps Expect::Model, so a query alone already calls
        // for a model, as does a bare "output" line beside written answers.
        if (ex.model.empty()) {
            for (const Test& t : ex.tests)
                if (t.expect == Expect::Model || t.compareOutput) {
                    lineNo = t.line;
                    return fail("тест без ожидаемого результата, а образца решения нет");
                }
        }
        return true;
    }

private:
    // Always returns false, so a caller can record the fault and stop in one statement.
    bool fail(const char* utf8) {
        err.line = lineNo;
        err.message = cp(utf8);
        return false;
    }

    bool section(const std::string& head) {
        // The previous test has to be stored first: the default name below counts the tests
        // already in the exercise.
        if (!endTest()) return false;
        size_t space = head.find(' ');
        std::string name = head.substr(0, space);
        // The text sections compare the whole head, while a test compares only its first word, the
        // rest being its title. So "test Two parents" is a test, but "task one" is an unknown
        // section. A section given twice goes on adding to the same lines.
        if (is(head, kTask)) current = Section::Task;
        else if (is(head, kTaskEn)) current = Section::TaskEn;
        else if (is(head, kStarter)) current = Section::Starter;
        else if (is(head, kModel)) current = Section::Model;
        else if (is(name, kTest)) {
            current = Section::Test;
            // The old value was moved away or never used, so every field must go back to its
            // default before new lines come.
            test = Test{};
            test.line = lineNo;
            // After two stored tests a bare "== test" is named "3".
            test.name = space == std::string::npos ? std::to_string(ex.tests.size() + 1)
                                                   : trimmed(std::string_view(head).substr(space + 1));
            inTest = true;
        } else {
            return fail("неизвестный раздел (ожидается задание, заготовка, образец или тест)");
        }
        return true;
    }

    bool topLine(const std::string& text) {
        std::string t = trimmed(text);
        if (t.empty() || t[0] == '%') return true;
        std::string key, value;
        bool hasValue;
        // The result can be ignored: an empty key, as in ": x", matches no word and ends as an
        // unknown key.
        splitKey(t, key, value, hasValue);
        if (!hasValue) return fail("ожидается строка \"ключ: значение\"");
        uint64_t n = 0;
        if (is(key, kTitle)) ex.title = value;
        else if (is(key, kTitleEn)) ex.titleEn = value;
        else if (is(key, kBudget)) {
            if (!number(value, 1000000000, n) || n == 0) return fail("неверное число шагов");
            ex.budget = n;
        } else if (is(key, kTime)) {
            // The limit also guarantees that the value fits the int it is cast to.
            if (!number(value, kMaxTestSeconds, n) || n == 0) return fail("неверное время");
            ex.seconds = static_cast<int>(n);
        } else if (is(key, kFiles)) {
            return files(value);
        } else {
            return fail("неизвестный ключ");
        }
        return true;
    }

    bool files(const std::string& value) {
        // Cleared first so that a repeated "files" line replaces the earlier list rather than
        // adding to it.
        ex.fileNames.clear();
        if (is(value, kNone) || value.empty()) {
            ex.files = FileAccess::None;
            return true;
        }
        ex.files = FileAccess::Folder;
        // "-" gives the program a folder with nothing copied into it, which differs from None,
        // where it has no folder.
        if (value == "-") return true;
        size_t start = 0;
        // "<=" lets a trailing comma be noticed: for "a.txt," start becomes 6, the size, and the
        // empty name found there is refused. For "a.txt" start becomes 6 with a size of 5, and the
        // loop ends.
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos) comma = value.size();
            std::string name = trimmed(std::string_view(value).substr(start, comma - start));
            // Only names of the exercise's own folder: a copy reaches nothing else.
            if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
                name == "..")
                return fail("имя файла должно быть именем в папке упражнения");
            ex.fileNames.push_back(name);
            start = comma + 1;
        }
        return true;
    }

    // Keys are found in the trimmed line, but "output" and "input" take their value from the
    // untrimmed text, where blanks matter.
    bool testLine(const std::string& text) {
        std::string t = trimmed(text);
        if (t.empty() || t[0] == '%') return true;
        std::string key, value;
        bool hasValue;
        splitKey(t, key, value, hasValue);
        uint64_t n = 0;
        if (is(key, kQuery)) {
            if (!test.query.empty()) return fail("у теста уже есть запрос");
            if (value.rfind("?-", 0) == 0) value = trimmed(std::string_view(value).substr(2));
            if (value.empty()) return fail("пустой запрос");
            // Both "?- p(X)" and "p(X)." are stored as "p(X).", so later code meets one form. The
            // check for an empty value above is what makes back() valid.
            if (value.back() != '.') value += '.';
            test.query = value;
        } else if (is(key, kAnswer)) {
            if (!expectAs(Expect::Answers)) return false;
            // "yes" and its Russian spelling, in any case, are stored as one word, the form
            // Test::answers uses for a query without variables.
            test.answers.push_back(is(value, kYes) ? cp("Да") : value);
        } else if (is(key, kNo) && !hasValue) {
            if (!expectAs(Expect::No)) return false;
        } else if (is(key, kError)) {
            if (!expectAs(Expect::Error)) return false;
            if (!number(value, 32767, n) || n == 0) return fail("неверный номер ошибки");
            test.error = static_cast<int>(n);
        } else if (is(key, kOutput)) {
            if (!hasValue) {
                // Without a colon the line does not go through expectAs, so it can stand beside
                // another expectation.
                test.compareOutput = true;
            } else {
                if (!expectAs(Expect::Output)) return false;
                // Leading blanks of a written line count: only the key's own blank goes.
                std::string raw = text.substr(text.find(':') + 1);
                // "output:   x" expects "  x", and "output:" with nothing after it expects an
                // empty line.
                if (!raw.empty() && raw[0] == ' ') raw.erase(0, 1);
                test.output.push_back(raw);
            }
        } else if (is(key, kInOrder) && !hasValue) {
            test.inOrder = true;
        } else if (is(key, kHidden) && !hasValue) {
            test.hidden = true;
        } else if (is(key, kPoints)) {
            // Zero is allowed here, unlike for steps and time: a test may be worth nothing.
            if (!number(value, 1000, n)) return fail("неверное число баллов");
            test.points = static_cast<int>(n);
        } else if (is(key, kInput)) {
            std::string raw = hasValue ? text.substr(text.find(':') + 1) : std::string();
            if (!raw.empty() && raw[0] == ' ') raw.erase(0, 1);
            // A bare "input" adds an empty line, that is, Enter alone.
            test.input.push_back(raw);
        } else if (is(key, kBudget)) {
            // A written 0 is refused because 0 in Test::budget already means that the exercise's
            // budget applies.
            if (!number(value, 1000000000, n) || n == 0) return fail("неверное число шагов");
            test.budget = n;
        } else {
            return fail("неизвестная строка теста");
        }
        return true;
    }

    // Expect::Model doubles as "nothing stated yet". The same kind may come again, which is how
    // several "answer" lines add up, but "answer" followed by "no" is a fault.
    bool expectAs(Expect e) {
        if (test.expect != Expect::Model && test.expect != e)
            return fail("у теста уже есть другой ожидаемый результат");
        test.expect = e;
        return true;
    }

    // Does nothing when no test is open, so both section and finish can call it freely.
    bool endTest() {
        if (!inTest) return true;
        inTest = false;
        if (test.query.empty()) {
            // The fault is reported at the test's head, not at the later line where its absence
            // was noticed.
            lineNo = test.line;
            return fail("у теста нет запроса");
        }
        ex.tests.push_back(std::move(test));
        return true;
    }

    Exercise& ex;
    ExerciseError& err;
    Section current = Section::Top;
    Test test;
    bool inTest = false;
    // The line fail reports: from 1, or 0 for the whole file.
    int lineNo = 0;
};

}  // namespace

// Hidden tests count too, so this can exceed what an ungraded check offers.
int Exercise::totalPoints() const {
    int sum = 0;
    for (const Test& t : tests) sum += t.points;
    return sum;
}

bool parseExercise(const std::vector<std::string>& lines, Exercise& out, ExerciseError& error) {
    // Nothing of an earlier exercise survives, but after a failure out may hold the part read so
    // far.
    out = Exercise{};
    Parser p(out, error);
    for (size_t i = 0; i < lines.size(); ++i)
        if (!p.line(static_cast<int>(i + 1), lines[i])) return false;
    return p.finish();
}

bool readExercise(const std::string& path, Exercise& out, ExerciseError& error) {
    platform::FileText file;
    if (platform::readProgramFile(path, file) != platform::LoadStatus::Ok) {
        error.line = 0;
        error.message = cp("не удаётся прочитать файл: ") + utf8ToCp866(std::strerror(errno));
        return false;
    }
    // A shortened text could have lost tests or part of the model, so it is refused rather than
    // parsed.
    if (file.cut.any()) {
        error.line = 0;
        error.message = cp("файл слишком велик или в нём слишком длинные строки");
        return false;
    }
    if (!parseExercise(file.text.lines, out, error)) return false;
    // Set after the parsing, because parseExercise resets out and would wipe the path and the
    // folder.
    out.path = path;
    size_t slash = path.rfind('/');
    // "ex.txt" gives ".", "/ex.txt" gives "/", and "a/b/ex.txt" gives "a/b".
    out.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return true;
}

// The first line that is neither blank nor a comment decides; nothing after it is looked at.
bool looksLikeExercise(const std::vector<std::string>& lines) {
    for (const std::string& raw : lines) {
        const std::string t = trimmed(raw);
        if (t.empty() || t[0] == '%') continue;
        if (t.rfind("==", 0) == 0) return true;
        std::string key, value;
        bool hasValue;
        if (!splitKey(t, key, value, hasValue) || !hasValue) return false;
        const size_t colon = t.find(':');
        // In "files :- p." the part before the colon would match a key, so the "-" directly after
        // the colon is what tells it apart. "files: -", with its blank, is still a key.
        if (colon + 1 < t.size() && t[colon + 1] == '-') return false;  // a rule
        // Only keys of the top count; a text starting with "query: ..." is not taken for an
        // exercise.
        for (const Word& w : {kTitle, kTitleEn, kBudget, kTime, kFiles})
            if (is(key, w)) return true;
        return false;
    }
    return false;
}

bool isExerciseFile(const std::string& path, platform::FileForm* form) {
    // An exercise is a file of the disk: a pipe or a device is left to the reading that can
    // be stopped while it waits for them.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The top of an exercise is a few short lines: its beginning tells.
    constexpr uint64_t kHead = 4096;
    std::string head;
    platform::ReadEnd end;
    const platform::LoadStatus status = platform::readFileChunks(
        path, kHead, {}, [&head](std::string_view chunk) {
            head.append(chunk);
            return head.size() < kHead;
        },
        end);
    // Bytes already gathered are judged whatever the status; only a failure with nothing read ends
    // here.
    if (status != platform::LoadStatus::Ok && head.empty()) return false;
    // Whole lines only: a UTF-8 character cut at the end would have the head read as CP866.
    if (head.size() >= kHead) {
        // A file shorter than kHead skips this and keeps its last line even without a line end. If
        // the first 4096 bytes or more hold no line end, the answer is no.
        const size_t lastEnd = head.find_last_of("\r\n");
        if (lastEnd == std::string::npos) return false;
        head.resize(lastEnd + 1);
    }
    platform::FileText text = platform::readProgramBytes(head);
    // Filled in before the verdict, so the caller learns the form even when the file is no
    // exercise.
    if (form) *form = text.form;
    return looksLikeExercise(text.text.lines);
}

std::string programFileName(const std::string& exerciseName) {
    const size_t slash = exerciseName.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = exerciseName.rfind('.');
    // The dot must lie inside the name and not begin it: "a.b/task" becomes "a.b/task.pro", and
    // ".task" becomes ".task.pro".
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    const std::string extension = hasExtension ? exerciseName.substr(dot) : std::string();
    // The case of the name's own letters: an exercise named in capitals gets a program so named.
    bool capitals = false, small = false;
    // Folder letters are skipped but those of the extension count: "B.TXT" gets ".PRO", "B.txt"
    // gets ".pro", and so does a name without ASCII letters.
    for (size_t i = nameStart; i < exerciseName.size(); ++i) {
        const char c = exerciseName[i];
        capitals = capitals || (c >= 'A' && c <= 'Z');
        small = small || (c >= 'a' && c <= 'z');
    }
    const std::string pro = capitals && !small ? ".PRO" : ".pro";
    if (!hasExtension || platform::equalsIgnoringCase(extension, ".pro")) return exerciseName + pro;
    return exerciseName.substr(0, dot) + pro;
}

}  // namespace korventa::exercise
