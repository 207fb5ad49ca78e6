#include "ide/ExerciseWindow.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "exercise/Isolated.h"
#include "exercise/Report.h"
#include "ide/FileCommands.h"
#include "platform/Cp866.h"
#include "platform/FileNames.h"
#include "platform/Keys.h"
#include "platform/ProgramFile.h"
#include "platform/Text.h"

namespace korventa::ide {

namespace {

using exercise::CheckReport;
using exercise::TestResult;

std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kEnter = 13, kEsc = 27, kTab = 9;

// The windows: over the editor's text, their shadow inside the screen, as high as their rows
// need up to the screen's lower part.
constexpr int kLeft = 3, kRight = 78, kTop = 2, kMaxRows = 18;
constexpr int kWidth = kRight - kLeft - 1;  // the interior's columns
// A message box holds at most this much of a text.
constexpr size_t kMessageWidth = 74;

// One row of a window: its text as shown and the entry it belongs to (-1: none to choose).
struct Row {
    int entry;
    std::string text;
};

// `text` cut into rows of at most `width` characters at blanks; the rows after the first
// begin with `indent` blanks.
void addWrapped(std::vector<Row>& rows, int entry, const std::string& text, size_t width,
                size_t indent = 0) {
    const std::string line = expandTabs(text);
    size_t p = 0;
    bool first = true;
    do {
        const size_t room = first ? width : width - indent;
        size_t n = std::min(room, line.size() - p);
        if (p + n < line.size()) {
            const size_t blank = line.rfind(' ', p + n);
            if (blank != std::string::npos && blank > p) n = blank - p;
        }
        rows.push_back({entry, (first ? std::string() : std::string(indent, ' ')) + line.substr(p, n)});
        p += n;
        if (p < line.size())
            while (p < line.size() && line[p] == ' ') ++p;  // the blanks at the break
        first = false;
    } while (p < line.size());
}

std::string shortened(std::string text) {
    if (text.size() > kMessageWidth) text = text.substr(0, kMessageWidth - 3) + "...";
    return text;
}

// A window of rows with a title on its frame and a line of keys at its foot; `selected`
// entry's rows stand out.
class RowWindow {
public:
    RowWindow(screen::Windows& win, screen::Screen& scr, const std::vector<Row>& rows)
        : win_(win), scr_(scr), rows_(rows),
          listRows_(std::max(1, std::min<int>(kMaxRows, static_cast<int>(rows.size())))),
          bottom_(kTop + listRows_ + 3),
          saved_(win, win.saveArea(kLeft, kTop, kRight + 2, bottom_ + 1)) {
        scr.hiddenCursor();
        win.drawFrame(kLeft, kTop, kRight, bottom_);
    }
    int listRows() const { return listRows_; }
    size_t lastTop() const {
        return rows_.size() > static_cast<size_t>(listRows_) ? rows_.size() - static_cast<size_t>(listRows_) : 0;
    }
    void title(const std::string& text) {
        const int x = kLeft + (kWidth + 2 - static_cast<int>(text.size())) / 2;
        scr_.writeAt(text, kTop, std::max(kLeft + 1, x), win_.scheme.frame.attr());
    }
    void keys(const std::string& text) {
        scr_.fillAt(kWidth, ' ', bottom_ - 1, kLeft + 1, win_.scheme.text.attr());
        scr_.writeAt(text, bottom_ - 1, kLeft + 1 + std::max(0, (kWidth - static_cast<int>(text.size())) / 2),
                     win_.scheme.hotKey.attr());
    }
    void draw(size_t top, int selected) {
        const uint8_t text = win_.scheme.text.attr(), chosen = win_.scheme.selected.attr(),
                      frame = win_.scheme.frame.attr();
        for (int r = 0; r < listRows_; ++r) {
            const size_t i = top + static_cast<size_t>(r);
            const bool on = i < rows_.size() && selected >= 0 && rows_[i].entry == selected;
            scr_.fillAt(kWidth, ' ', kTop + 1 + r, kLeft + 1, on ? chosen : text);
            if (i < rows_.size()) scr_.writeAt(rows_[i].text, kTop + 1 + r, kLeft + 1, on ? chosen : text);
        }
        // Marks on the frame where the rows go on above or below.
        scr_.setCell(kTop + 1, kRight, screen::makeCell(top > 0 ? 0x18 : win_.frameStyle[3], frame));
        scr_.setCell(kTop + listRows_, kRight,
                     screen::makeCell(top < lastTop() ? 0x19 : win_.frameStyle[3], frame));
    }

private:
    screen::Windows& win_;
    screen::Screen& scr_;
    const std::vector<Row>& rows_;
    int listRows_, bottom_;
    screen::SavedArea saved_;
};

// Writes a new file holding `bytes`; never over a file that is there. 0, or the errno.
int createFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) ::unlink(path.c_str());  // ours, and not whole
    return error;
}

}  // namespace

// ---- the task -------------------------------------------------------------------------------------

bool showTask(screen::Windows& win, screen::Screen& scr, platform::Keyboard& kbd,
              ExerciseSession& session) {
    const exercise::Exercise& ex = session.ex;
    const bool hasEnglish = !ex.taskEn.empty();
    for (;;) {
        const bool english = hasEnglish && session.english;
        std::vector<Row> rows;
        for (const std::string& line : english ? ex.taskEn : ex.task) addWrapped(rows, -1, line, kWidth - 1, 0);
        for (Row& r : rows) r.text.insert(0, " ");
        rows.push_back({-1, ""});
        addWrapped(rows, -1, cp(" Программа: ") + session.programName + cp("    F8 - проверить её"), kWidth - 1, 1);

        RowWindow w(win, scr, rows);
        const std::string title = english && !ex.titleEn.empty() ? ex.titleEn : ex.title;
        w.title(cp(" Задание: ") + title.substr(0, kWidth - 14) + " ");
        w.keys(cp(hasEnglish ? (english ? " Tab - по-русски   F1 - подсказка   Esc - в редактор "
                                        : " Tab - English   F1 - подсказка   Esc - в редактор ")
                             : " F1 - подсказка   Esc - в редактор "));
        size_t top = 0;
        const size_t page = static_cast<size_t>(std::max(1, w.listRows() - 1));
        for (;;) {
            w.draw(top, -1);
            const platform::KeyCode k = kbd.readKeyCode();
            const uint8_t scan = platform::keyScan(k), ch = platform::keyChar(k);
            if (ch == kEsc || ch == kEnter || k == 0) return false;
            if (ch == kTab && hasEnglish) {
                session.english = !session.english;
                break;  // the rows anew, in the other language
            }
            if (ch != 0) continue;
            if (scan == kScanF1) return true;
            screen::moveInList(k, w.lastTop() + 1, page, top);
        }
    }
}

// ---- the report -----------------------------------------------------------------------------------

ReportChoice showReport(screen::Windows& win, screen::Screen& scr, platform::Keyboard& kbd,
                        const exercise::Exercise& ex, const CheckReport& report, int hiddenLeft) {
    // Entries: each test run is its own (its index), the load fault is one more after them.
    const int loadEntry = static_cast<int>(ex.tests.size());
    std::vector<Row> rows;
    std::vector<int> entries;  // in the order shown
    addWrapped(rows, -1, " " + platform::utf8ToCp866(exercise::summaryLine(report)), kWidth - 1);
    if (hiddenLeft > 0)
        addWrapped(rows, -1, cp(" Скрытых тестов: ") + std::to_string(hiddenLeft) + cp(" (их проверит преподаватель)"),
                   kWidth);
    rows.push_back({-1, ""});
    if (report.load.failed) {
        const int entry = report.load.line > 0 ? loadEntry : -1;
        if (entry >= 0) entries.push_back(entry);
        addWrapped(rows, entry, cp(" Программа не загружена: ") + exercise::loadText(report.load), kWidth - 1, 5);
        if (!report.load.lineText.empty()) addWrapped(rows, entry, "     " + report.load.lineText, kWidth - 1, 5);
    }
    for (size_t i = 0; i < report.tests.size() && i < ex.tests.size(); ++i) {
        const TestResult& t = report.tests[i];
        if (t.verdict == TestResult::Skipped || t.verdict == TestResult::NotLoaded) continue;
        const int entry = static_cast<int>(i);
        entries.push_back(entry);
        const exercise::Test& def = ex.tests[i];
        addWrapped(rows, entry,
                   cp(" Тест ") + t.name + ": " +
                       exercise::verdictText(t, def.budget ? def.budget : ex.budget, ex.seconds),
                   kWidth, 5);
        for (const std::string& d : exercise::testDetails(ex, i, t)) addWrapped(rows, entry, "     " + d, kWidth - 1, 7);
    }
    // The first test that failed is chosen first: the one the student wants to look at.
    size_t chosen = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
        const int e = entries[k];
        if (e == loadEntry || report.tests[static_cast<size_t>(e)].verdict != TestResult::Passed) {
            chosen = k;
            break;
        }
    }

    RowWindow w(win, scr, rows);
    const std::string title = cp(" Проверка: ") + ex.title;
    w.title(title.substr(0, kWidth - 2) + " ");
    size_t top = 0;
    for (;;) {
        const int selected = entries.empty() ? -1 : entries[chosen];
        w.keys(cp(selected == loadEntry ? " Enter - к строке с ошибкой   Esc - в редактор "
                  : selected >= 0       ? " Enter - запустить программу с запросом теста   Esc - в редактор "
                                        : " Esc - в редактор "));
        // The chosen entry wholly in view, as far as the window holds it.
        if (selected >= 0) {
            size_t first = rows.size(), last = 0;
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].entry == selected) first = std::min(first, i), last = i;
            const size_t height = static_cast<size_t>(w.listRows());
            if (last >= top + height) top = last + 1 - height;
            if (first < top) top = first;
            // The summary stays in view while the first entries are chosen.
            if (chosen == 0 && last < height) top = 0;
        }
        w.draw(top, selected);
        const platform::KeyCode k = kbd.readKeyCode();
        const uint8_t ch = platform::keyChar(k);
        if (ch == kEsc || k == 0) return {};
        if (ch == kEnter) {
            if (selected == loadEntry) return {-1, report.load.line - 1};
            if (selected >= 0) return {selected, -1};
            continue;
        }
        if (ch != 0) continue;
        screen::moveInList(k, entries.size(), static_cast<size_t>(std::max(1, w.listRows() / 3)), chosen);
    }
}

// ---- the desk -------------------------------------------------------------------------------------

ExerciseLoad ExerciseDesk::open(Editor& ed) {
    if (opening_) return ExerciseLoad::NotExercise;
    const platform::ResolvedName file = platform::resolveFileName(ed.diskName);
    platform::FileForm form;
    if (!file.exists || !exercise::isExerciseFile(file.path, &form)) return ExerciseLoad::NotExercise;
    auto session = std::make_unique<ExerciseSession>();
    exercise::ExerciseError error;
    if (!exercise::readExercise(file.path, session->ex, error)) {
        // A teacher's slip: the file is shown as the text it is, to be mended.
        std::string where = error.line > 0 ? cp(", строка ") + std::to_string(error.line) : std::string();
        win_.messageBox(0, 0, shortened(cp(" Упражнение не годно") + where + ": " + error.message + " "));
        return ExerciseLoad::NotExercise;
    }
    const std::string exerciseName = ed.fileName, exerciseDisk = ed.diskName;
    const std::string program = exercise::programFileName(ed.diskName);
    const platform::ResolvedName target = platform::resolveFileName(program);
    // The first opening makes the student's file from the starter; a file that is there is
    // the student's work and is only read.
    bool starterOnly = false;
    if (!target.exists) {
        platform::ProgramText starter;
        starter.lines = session->ex.starter;
        platform::FileForm newForm;
        newForm.utf8 = form.utf8;
        newForm.lfOnly = form.lfOnly;
        const std::string bytes =
            starter.lines.empty() ? std::string() : platform::encodeProgramFile(starter, newForm).bytes;
        const int made = createFile(target.path, bytes);
        if (made != 0 && made != EEXIST) {
            starterOnly = true;
            win_.messageBox(0, 0, shortened(cp(" Невозможно создать файл ") + platform::upperCase(program) + ": " +
                                            platform::utf8ToCp866(std::strerror(made)) + " "));
        }
    }
    ed.setFileName(program);
    opening_ = true;
    const bool loaded = fileCommand(ed, FC_LOAD_CURRENT);
    opening_ = false;
    if (!loaded) {
        ed.setNames(exerciseName, exerciseDisk);
        return ExerciseLoad::Failed;
    }
    if (starterOnly) {
        // Not on the disk: the text is the starter, to be saved where the student can.
        platform::ProgramText starter;
        starter.lines = session->ex.starter;
        ed.setText(std::move(starter), platform::FileForm{});
        ed.modified = true;
    }
    session->programName = ed.diskName;
    session_ = std::move(session);
    ed.drawDecorations();
    showTask();
    return ExerciseLoad::Loaded;
}

void ExerciseDesk::showTask() {
    if (session_ && ide::showTask(win_, scr_, kbd_, *session_) && helpContents) helpContents();
}

int ExerciseDesk::hiddenTests() const {
    int n = 0;
    if (session_)
        for (const exercise::Test& t : session_->ex.tests) n += t.hidden;
    return n;
}

ReportChoice ExerciseDesk::check(const std::vector<std::string>& program) {
    if (!session_) return {};
    ExerciseSession& s = *session_;
    const exercise::Exercise& ex = s.ex;
    const std::vector<std::string> box = {cp(" Проверка программы ... "), cp("    Esc - прервать      ")};
    screen::SavedArea boxArea(win_, win_.openTextBox(0, 0, box));
    scr_.flushSink();
    // Esc ends the check, and F10, which stops a run; other keys pressed meanwhile are dropped.
    const exercise::AbandonCheck abandon = [this] {
        while (kbd_.keyPressed()) {
            const platform::KeyCode k = kbd_.readKeyCode();
            if (k == platform::key::Esc || k == platform::key::F10) return true;
        }
        return false;
    };
    // A check in this process (the browser) hears the keys as they arrive.
    const std::atomic<uint32_t>* keysPressed = kbd_.source() ? &kbd_.source()->asyncKeys() : nullptr;
    if (!s.expectedKnown) {
        // The model's outcomes, for the tests that expect what it gives: the model against
        // every test, so that the exercise's own soundness is judged as a whole.
        std::vector<exercise::Outcome> model;
        if (!ex.model.empty()) {
            exercise::IsolatedRun m =
                exercise::runIsolated(ex.model, ex, exercise::wantedTests(ex, true), abandon, keysPressed);
            if (m.abandoned) return {};
            const std::vector<std::string> faults = exercise::checkExercise(ex, m.outcomes, m.load);
            if (!faults.empty()) {
                boxArea.restore();
                win_.messageBox(0, 0, shortened(cp(" Упражнение не годно к проверке: ") + faults.front() + " "));
                return {};
            }
            model = std::move(m.outcomes);
        }
        s.expected = exercise::expectations(ex, model);
        s.expectedKnown = true;
    }
    const std::vector<bool> wanted = exercise::wantedTests(ex, false);
    const exercise::IsolatedRun run = exercise::runIsolated(program, ex, wanted, abandon, keysPressed);
    if (run.abandoned) return {};
    CheckReport report = exercise::judge(ex, s.expected, run.load, run.outcomes, wanted);
    report.program = platform::cp866ToUtf8(s.programName);
    if (checked) checked(ex, report);
    boxArea.restore();
    return showReport(win_, scr_, kbd_, ex, report, hiddenTests());
}

// ---- keys typed ahead -----------------------------------------------------------------------------

TypedAhead::TypedAhead(platform::KeySource* keyboard, std::string_view text) : keyboard_(keyboard) {
    for (char c : text) keys_.push_back(platform::charKey(static_cast<uint8_t>(c)));
}

platform::KeyCode TypedAhead::waitKey() {
    if (next_ < keys_.size()) return keys_[next_++];
    return keyboard_ ? keyboard_->waitKey() : platform::KeyCode(0);
}

bool TypedAhead::keyWaiting() { return next_ < keys_.size() || (keyboard_ && keyboard_->keyWaiting()); }

const std::atomic<uint32_t>& TypedAhead::asyncKeys() const {
    return keyboard_ ? keyboard_->asyncKeys() : none_;
}

}  // namespace korventa::ide
