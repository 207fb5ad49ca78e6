#include "ide/FileCommands.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ide/Editor.h"
#include "platform/Cp866.h"
#include "platform/FileNames.h"
#include "platform/Keys.h"
#include "platform/ProgramFile.h"
#include "platform/Text.h"

namespace korventa::ide {

namespace {

std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

// The file list holds at most this many names, shown five to a row in fields of twelve.
constexpr size_t kMaxListedFiles = 100;
constexpr size_t kNamesPerRow = 5;
constexpr size_t kNameField = 12;
// The file-name box: its prompts, its default and its longest answer.
constexpr const char* kReadPrompt = "Чтение : Введите имя файла ";
constexpr const char* kWritePrompt = "Запись : Введите имя файла ";
constexpr const char* kDefaultName = "*.PRO";
constexpr size_t kMaxNameInput = 128;
// The change of directory: its box, and the longest path it takes.
constexpr const char* kDirectoryPrompt = "Директория : Введите имя новой директории ";
constexpr size_t kMaxPathInput = 255;
// A name or path in a question or a message is cut to this many characters (its end kept), so
// that the box fits the screen.
constexpr size_t kShownName = 50;

void diskMessage(Editor& ed, const std::string& text) {
    ed.scr.writeChar(7);  // the bell before every disk error
    ed.win.messageBox(0, 0, text);
}
void diskMessage(Editor& ed, const char* utf8) { diskMessage(ed, cp(utf8)); }

// A long name keeps its end, where the file's own name is.
std::string shownName(const std::string& name) {
    if (name.size() <= kShownName) return name;
    return "..." + name.substr(name.size() - (kShownName - 3));
}

// Blanks before and after a typed name are slips of the finger, never part of the name.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A question with Да and Нет under it; Нет is chosen at first, since Да destroys a file.
bool askYesNo(screen::Windows& win, const std::string& question) {
    const std::string buttons = cp("[ ^Да ]  [ ^Нет ]");
    const int width = std::max(screen::visibleLength(question), screen::visibleLength(buttons));
    const std::string lines[] = {
        question, std::string(static_cast<size_t>((width - screen::visibleLength(buttons)) / 2), ' ') + buttons};
    return win.menu(0, 0, lines, 2) == 1;
}

// The question before a file is written over: worded as the running program's own output file
// asks it, the name as the disk spells it.
bool askReplaceFile(screen::Windows& win, const std::string& path) {
    return askYesNo(win, cp(" Файл ") + shownName(platform::utf8ToCp866(path)) +
                             cp(" существует. Стереть его ? "));
}

// The folder the name leads to is not there: said plainly, as a disk error.
bool reportMissingDirectory(Editor& ed, const std::string& name) {
    const std::string missing = platform::missingDirectory(name);
    if (missing.empty()) return false;
    diskMessage(ed, cp("Нет такой директории: ") + shownName(missing));
    return true;
}

bool sameFile(const platform::FileStamp& a, const platform::FileStamp& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// `ownFile`: the name is the one the text was loaded from or last saved to, so an existing file
// there is the text's own and is asked about only when it changed on the disk since.
bool saveText(Editor& ed, bool ownFile) {
    if (reportMissingDirectory(ed, ed.diskName)) return false;
    // A text that is not the whole of its file would, written over it, lose the rest.
    const platform::ResolvedName target = platform::resolveFileName(ed.diskName);
    if (target.exists && platform::identityOf(target.path) == ed.fileForm.partialSource) {
        ed.win.messageBox(0, 0, cp("Текст урезан при чтении: сохраните его под другим именем (Сохранить Как)"));
        return false;
    }
    if (target.exists) {
        const platform::FileStamp now = platform::stampOf(target.path);
        if (ownFile && ed.diskStamp.exists) {
            if (now != ed.diskStamp &&
                !askYesNo(ed.win, cp(" Файл ") + shownName(ed.fileName) +
                                      cp(" изменился на диске после загрузки или записи. Записать поверх ? ")))
                return false;
        } else if (!askReplaceFile(ed.win, target.path)) {
            return false;
        }
    }
    const std::string line = cp(" Сохраняется ") + ed.fileName + " ";
    auto box = ed.win.openTextBox(0, 0, std::span<const std::string>(&line, 1));
    platform::EncodedFile file = platform::encodeProgramFile(ed.programText(), ed.fileForm);
    const platform::WriteStatus status = platform::saveFile(ed.diskName, file.bytes);
    ed.win.restoreArea(std::move(box));
    switch (status) {
    case platform::WriteStatus::Ok:
        ed.modified = false;
        // The file now holds only these of the lines kept aside.
        ed.fileForm.foreign = std::move(file.written);
        ed.diskStamp = platform::stampOf(platform::resolveFileName(ed.diskName).path);
        // The text is safe on the disk: the copy kept of it is not needed any longer (unless it
        // was itself the file just written).
        if (!ed.keptCopy.empty()) {
            if (!sameFile(platform::stampOf(ed.keptCopy), ed.diskStamp)) ::unlink(ed.keptCopy.c_str());
            ed.keptCopy.clear();
        }
        if (file.linesLost > 0)
            ed.win.messageBox(0, 0, cp("В изменённых строках символы вне кодовой страницы 866 записаны как ?"));
        return true;
    case platform::WriteStatus::CannotCreate:
        diskMessage(ed, "Невозможно открыть файл !!!");
        return false;
    case platform::WriteStatus::WriteError:
        diskMessage(ed, "Ошибка на диске !!!");
        return false;
    }
    return false;
}

// True when nothing at all stands under the name, in a directory that is there: a new file
// that the first save creates. A directory, or a file that cannot be read, is something.
bool newFileName(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
        return false;
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    return dir.empty() || std::filesystem::is_directory(dir, ec);
}

enum class LoadResult { Loaded, NewFile, Failed };

// `startFile`: the file named at start, or the copy kept of it when the user chose that;
// `allowNew`: a name that stands for no file yet starts a new text under it.
LoadResult loadText(Editor& ed, bool startFile, bool allowNew) {
    if (reportMissingDirectory(ed, ed.diskName)) return LoadResult::Failed;
    const platform::ResolvedName file = platform::resolveFileName(ed.diskName);
    const bool fromCopy = startFile && !ed.keptCopy.empty();
    if (!fromCopy && allowNew && !file.exists && newFileName(file.path)) {
        // A name that stands for no file yet: an empty text under it, as any editor opens a new
        // file; no box swallows the keys the user types ahead.
        ed.setText(platform::ProgramText{}, platform::FileForm{});
        ed.diskStamp = {};
        ed.keptCopy.clear();
        return LoadResult::NewFile;
    }
    const platform::TextLimits limits = platform::textRoom(ed.buf.maxLines);
    // A pipe that is slow to give its text is waited for until Esc or F10.
    auto stop = [&ed] {
        while (ed.kbd.keyPressed()) {
            const platform::KeyCode k = ed.kbd.readKeyCode();
            if (k == platform::key::Esc || k == platform::key::F10) return true;
        }
        return false;
    };
    // Taken before the reading: a change made while it reads is a change since the load.
    const platform::FileStamp stamp = platform::stampOf(file.path);
    platform::FileText read;
    const platform::LoadStatus status =
        fromCopy || file.exists ? platform::readProgramFile(fromCopy ? ed.keptCopy : file.path, read, limits, stop)
                                : platform::LoadStatus::CannotOpen;
    if (status == platform::LoadStatus::CannotOpen) {
        diskMessage(ed, "Невозможно открыть файл !!!");
        if (fromCopy) {
            // The copy went away or cannot be read: the file itself, then.
            ed.keptCopy.clear();
            return loadText(ed, startFile, allowNew);
        }
        return LoadResult::Failed;
    }
    const std::string line = cp(" Загружается ") + ed.fileName + " ";
    auto box = ed.win.openTextBox(0, 0, std::span<const std::string>(&line, 1));
    if (status == platform::LoadStatus::ReadError) diskMessage(ed, "Ошибка на диске !!!");
    for (const std::string& message : platform::describeCut(read.cut, limits))
        ed.win.messageBox(0, 0, message);
    ed.win.restoreArea(std::move(box));
    // A copy that was cut is no whole text for the file either.
    if (fromCopy && read.form.partialSource.known) read.form.partialSource = platform::identityOf(file.path);
    ed.setText(std::move(read.text), read.form);
    ed.diskStamp = stamp;
    if (fromCopy) {
        ed.modified = true;  // the file does not hold this text yet: F2 puts it there
    } else {
        ed.keptCopy.clear();
    }
    return LoadResult::Loaded;
}

}  // namespace

const screen::CharSet& fileNameChars() {
    static const screen::CharSet chars = [] {
        screen::CharSet s;
        for (unsigned char c : std::string(" !#$%&'()*-./:?@\\^_{}~")) s.set(c);
        for (int c = '0'; c <= '9'; ++c) s.set(static_cast<size_t>(c));
        for (int c = 'A'; c <= 'Z'; ++c) s.set(static_cast<size_t>(c));
        for (int c = 'a'; c <= 'z'; ++c) s.set(static_cast<size_t>(c));
        // The Russian letters: the disk keeps them in UTF-8, and the names convert at its edge.
        for (int c = 0x80; c <= 0xAF; ++c) s.set(static_cast<size_t>(c));
        for (int c = 0xE0; c <= 0xF1; ++c) s.set(static_cast<size_t>(c));
        return s;
    }();
    return chars;
}

int askSaveChanges(screen::Windows& windows) {
    const std::string lines[] = {cp(" Файл изменен. Сохранить его ? "),
                                 cp("    [ ^Да ]  [ ^Нет ]  [ ^Отменить ]")};
    return windows.menu(0, 0, lines, 1);
}

void sortFileList(std::vector<std::string>& names) {
    auto keys = [](const std::string& name) {
        const size_t dot = name.find('.');
        if (dot == std::string::npos) return std::make_pair(name.substr(0, 3), std::string());
        return std::make_pair(name.substr(dot, 3), name.substr(0, dot + 1));
    };
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return keys(a) < keys(b);
    });
}

std::vector<std::string> fileListLines(const std::vector<std::string>& names) {
    // Names of today may be longer than the field: then fewer go to a row, so that a row still
    // fits the screen.
    size_t field = kNameField;
    for (const std::string& n : names) field = std::max(field, std::min<size_t>(n.size(), 72));
    const size_t perRow = std::max<size_t>(1, std::min(kNamesPerRow, 76 / (field + 2)));
    std::vector<std::string> lines{cp("  Выберите файл:            ")};
    for (size_t i = 0; i < names.size(); ++i) {
        if (i % perRow == 0) lines.emplace_back();
        std::string shown = names[i].substr(0, field);
        shown.resize(field, ' ');
        lines.back() += " [" + shown + "] ";
    }
    return lines;
}

std::string chooseFile(screen::Windows& windows, const std::string& pattern) {
    std::vector<std::string> names = platform::listMatchingFiles(pattern);
    if (names.empty()) {
        windows.messageBox(0, 0, cp(" Нет таких файлов "));
        return "NONAME.PRO";
    }
    if (names.size() > kMaxListedFiles) names.resize(kMaxListedFiles);
    sortFileList(names);
    const std::vector<std::string> lines = fileListLines(names);
    const int item = windows.menu(0, 0, lines, 1);
    if (item < 1 || static_cast<size_t>(item) > names.size()) return "NONAME.PRO";
    // The list names files of the pattern's directory: the pick is found there too.
    const size_t slash = pattern.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    return dir + names[static_cast<size_t>(item) - 1];
}

namespace {

// The dialog of askFileName; `listed` tells that the name came through the file list (or its
// " Нет таких файлов "), so that a missing file is no new one.
bool askName(Editor& ed, FileCommand kind, bool& listed) {
    listed = false;
    const std::string oldName = ed.fileName, oldDiskName = ed.diskName;
    if (kind == FC_LOAD && ed.modified) {
        const int answer = askSaveChanges(ed.win);
        if (answer == 0 || answer == 3) return false;
        // A save that failed would have the load throw the text away: stay with it instead.
        if (answer == 1 && !fileCommand(ed, FC_SAVE)) return false;
    }
    const char* prompt = kind == FC_LOAD ? kReadPrompt : kWritePrompt;
    const std::string answer =
        trimmed(ed.win.inputBox(0, 0, cp(prompt), kDefaultName, kMaxNameInput, fileNameChars()));
    bool cancelled = ed.win.menuCancelled;
    if (answer.empty()) {
        ed.setNames("noname.pro", "noname.pro");
    } else {
        ed.setFileName(answer);
    }
    if (!cancelled && platform::hasWildcard(ed.diskName)) {
        listed = true;
        const std::string picked = chooseFile(ed.win, ed.diskName);
        cancelled = ed.win.menuCancelled;
        if (!cancelled) ed.setFileName(picked);
    }
    if (cancelled) {
        ed.setNames(oldName, oldDiskName);
        return false;
    }
    return true;
}

}  // namespace

bool askFileName(Editor& ed, FileCommand kind) {
    bool listed;
    return askName(ed, kind, listed);
}

bool askWriteFileName(screen::Windows& win, std::string& name) {
    name = trimmed(win.inputBox(0, 0, cp(kWritePrompt), kDefaultName, kMaxNameInput, fileNameChars()));
    if (win.menuCancelled) return false;
    if (name.empty()) name = "noname.pro";
    if (platform::hasWildcard(name)) {
        name = chooseFile(win, name);
        if (win.menuCancelled) return false;
    }
    return true;
}

bool readyToWrite(Editor& ed, const std::string& name) {
    if (reportMissingDirectory(ed, name)) return false;
    const platform::ResolvedName target = platform::resolveFileName(name);
    return !target.exists || askReplaceFile(ed.win, target.path);
}

bool fileCommand(Editor& ed, FileCommand kind) {
    // The names before the dialog: a file that could not be opened or created does not
    // become the text's name, or the next F2 would write the text into it.
    const std::string oldName = ed.fileName, oldDiskName = ed.diskName;
    const platform::FileStamp oldFile = platform::stampOf(platform::resolveFileName(oldDiskName).path);
    bool done = false, listed = false;
    if ((kind == FC_SAVE_AS || kind == FC_LOAD) && !askName(ed, kind, listed)) {
        done = false;
    } else if (kind == FC_SAVE || kind == FC_SAVE_AS) {
        // Save As onto the text's own file is a save of it.
        const bool ownFile = kind == FC_SAVE ||
            sameFile(oldFile, platform::stampOf(platform::resolveFileName(ed.diskName).path));
        done = saveText(ed, ownFile);
        if (!done && kind == FC_SAVE_AS) ed.setNames(oldName, oldDiskName);
    } else {
        const bool startFile = kind == FC_LOAD_CURRENT;
        const ExerciseLoad exercise = ed.host ? ed.host->openExercise(ed) : ExerciseLoad::NotExercise;
        if (exercise != ExerciseLoad::NotExercise) {
            done = exercise == ExerciseLoad::Loaded;
        } else {
            const LoadResult result = loadText(ed, startFile, startFile || !listed);
            done = result != LoadResult::Failed;
        }
        if (!done && kind == FC_LOAD) ed.setNames(oldName, oldDiskName);
    }
    ed.drawDecorations();
    return done;
}

bool changeDirectoryCommand(Editor& ed) {
    const std::string before = platform::currentDirectory();
    const std::string answer = trimmed(
        ed.win.inputBox(0, 0, cp(kDirectoryPrompt), before, kMaxPathInput, fileNameChars()));
    bool changed = false;
    if (!ed.win.menuCancelled && !answer.empty() && answer != before) {
        // The text's file stays the same file: its name is written anew from the new directory.
        // Only a new text that was never saved has no file yet and goes where the user now is.
        std::error_code ec;
        const platform::ResolvedName file = platform::resolveFileName(ed.diskName);
        const bool keepsFile = file.exists || ed.fileName != "NONAME.PRO";
        const std::filesystem::path full = std::filesystem::absolute(file.path, ec).lexically_normal();
        switch (platform::changeDirectory(answer)) {
        case platform::ChangeDirStatus::Missing:
            diskMessage(ed, cp("Нет такой директории: ") + shownName(answer));
            break;
        case platform::ChangeDirStatus::Refused:
            diskMessage(ed, cp("Нет доступа к директории: ") + shownName(answer));
            break;
        case platform::ChangeDirStatus::Ok: {
            changed = true;
            if (keepsFile && !ec) {
                const std::filesystem::path relative =
                    full.lexically_relative(std::filesystem::current_path(ec));
                const std::string name =
                    relative.empty() || ec || relative.string().size() > full.string().size()
                        ? full.string()
                        : relative.string();
                ed.setFileName(platform::utf8ToCp866(name));
            }
            ed.win.messageBox(0, 0, cp(" Текущая директория: ") + shownName(platform::currentDirectory()) + " ");
            break;
        }
        }
    }
    ed.drawDecorations();
    return changed;
}

}  // namespace korventa::ide
