// An exercise with automatic checking: the task a teacher sets, the tests a student's program
// is checked against, and optionally a model solution. An exercise is a plain text file beside
// the program files, read as they are read (CP866 with CR LF, or UTF-8); its form is that of
// readExercise below. Texts inside are CP866, as everywhere in the system.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace korventa::platform {
struct FileForm;
}

namespace korventa::exercise {

// The unifications a test may make, and the seconds it may take, unless the exercise says.
constexpr uint64_t kDefaultBudget = 200000;
constexpr int kDefaultSeconds = 5;
constexpr int kMaxTestSeconds = 600;

// What a test expects of its query.
enum class Expect : uint8_t {
    Model,    // what the model solution gives
    Answers,  // the answers written in the test
    No,       // no answer ("Нет")
    Error,    // an error of the given number
    Output,   // the text the query writes
};

struct Test {
    std::string name;         // as the report names it: the test's number, or its title
    std::string query;        // the query's text, without "?-" and with its full stop
    Expect expect = Expect::Model;
    // Expect::Answers: one entry an answer, its bindings "X = a, Y = b" as the test wrote them
    // ("Да" for an answer of a query without variables); made canonical before comparison.
    std::vector<std::string> answers;
    bool inOrder = false;     // the answers must come in the order written (or the model's)
    int error = 0;            // Expect::Error
    std::vector<std::string> output;  // Expect::Output: the lines written
    bool compareOutput = false;       // Expect::Model: the model's written text counts too
    std::vector<std::string> input;   // keyboard lines, each ended by Enter
    int points = 1;
    bool hidden = false;      // not shown to the student before the work is handed in
    uint64_t budget = 0;      // 0: the exercise's
    int line = 0;             // where the test starts in the file, from 1
};

// Which files a program under check reaches.
enum class FileAccess : uint8_t {
    None,    // none: consult, see and tell find no file
    Folder,  // a fresh folder holding copies of the exercise's listed files, removed afterwards
};

struct Exercise {
    std::string path;       // the file it was read from (UTF-8), empty for a text given whole
    std::string folder;     // the folder of that file, "." when it has none
    std::string title;      // Russian
    std::string titleEn;    // English, may be empty
    std::vector<std::string> task;    // the task text the student reads
    std::vector<std::string> taskEn;  // the English text beside it, may be empty
    std::vector<std::string> starter; // the lines the student's file begins with, may be empty
    std::vector<std::string> model;   // the model solution, empty when there is none
    std::vector<Test> tests;
    uint64_t budget = kDefaultBudget;
    int seconds = kDefaultSeconds;
    FileAccess files = FileAccess::None;
    std::vector<std::string> fileNames;  // Folder: the files copied into it (names in `folder`)

    int totalPoints() const;
};

// A fault that makes the exercise unusable: its line (from 1, 0 for the whole file) and what
// is wrong, in Russian (CP866).
struct ExerciseError {
    int line = 0;
    std::string message;
};

// Reads an exercise from its lines (CP866). False with `error` set when it cannot be used.
//
// The form: lines "key: value" at the top, then sections, each begun by a line "== NAME".
// Every key and section name has a Russian and an English spelling:
//   название / title, название.en / title.en   the titles (the Russian one is required)
//   шаги / budget                              unifications a test may make
//   время / time                               seconds a test may take
//   файлы / files                              нет / none, or the names of the files of the
//                                              exercise's folder a program may read ("-" for
//                                              an empty folder of its own)
//   == задание / task, == задание.en / task.en the task text
//   == заготовка / starter                     the program the student's file begins with
//   == образец / model                         the model solution
//   == тест / test [TITLE]                     one test, its lines "key: value":
//     запрос / query       the query (required)
//     ответ / answer       one answer: "X = a, Y = b"; "да" / "yes" for a query without
//                          variables; several lines for several answers
//     нет / no             no answer
//     ошибка / error       an error number
//     вывод / output       a line the query writes (several lines for several); alone, without
//                          a value: the model's written text is compared too
//     по порядку / in order   the answers must come in this order
//     баллы / points       the test's points (1 unless given)
//     скрытый / hidden     the student does not see the test before handing in
//     ввод / input         a line typed at the keyboard (several lines for several)
//     шаги / budget        this test's unifications
// Lines of a test or of the top that begin with "%" are comments; the task, starter and model
// sections are kept as they stand.
bool parseExercise(const std::vector<std::string>& lines, Exercise& out, ExerciseError& error);

// Reads the exercise file at `path` (UTF-8 name). False with `error` set when it cannot be read
// or used.
bool readExercise(const std::string& path, Exercise& out, ExerciseError& error);

// Whether a text (CP866 lines, its beginning is enough) is an exercise rather than a program:
// its first line that is neither blank nor a "%" comment is one of the keys of the top
// ("название: ...") or a section's "== NAME". No program begins so: "название:" is no clause,
// and a rule's ":-" is not taken for a key.
bool looksLikeExercise(const std::vector<std::string>& lines);
// The same for the file at `path` (UTF-8), from its first few kilobytes; `form`, when given,
// receives how the file is written (UTF-8 or CP866, its line ends). False for a file that
// cannot be read, and for anything but a regular file (a pipe is never waited for here).
bool isExerciseFile(const std::string& path, platform::FileForm* form = nullptr);

// The student's program of an exercise: beside it, named after it with ".pro" for its
// extension ("ancestors.txt" -> "ancestors.pro", "A/B.TXT" -> "A/B.PRO"); an exercise that is
// itself named *.pro gets ".pro" added, so that the two never share a file. Names in the
// caller's encoding: only ASCII is looked at.
std::string programFileName(const std::string& exerciseName);

}  // namespace korventa::exercise
