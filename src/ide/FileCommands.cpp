#include "ide/FileCommands.h"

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

void diskMessage(Editor& ed, const char* utf8) {
    ed.scr.writeChar(7);  // the bell before every disk error
    ed.win.messageBox(0, 0, cp(utf8));
}

bool saveText(Editor& ed) {
    // A text that is not the whole of its file would, written over it, lose the rest.
    const platform::ResolvedName target = platform::resolveFileName(ed.diskName);
    if (target.exists && platform::identityOf(target.path) == ed.fileForm.partialSource) {
        ed.win.messageBox(0, 0, cp("Текст урезан при чтении: сохраните его под другим именем (Сохранить Как)"));
        return false;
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

LoadResult loadText(Editor& ed, bool startFile) {
    const platform::ResolvedName file = platform::resolveFileName(ed.diskName);
    if (startFile && !file.exists && newFileName(file.path)) {
        // The file named at start does not exist yet: an empty text under its name, as any
        // editor opens a new file; no box swallows the keys the user types ahead.
        ed.setText(platform::ProgramText{}, platform::FileForm{});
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
    platform::FileText read;
    const platform::LoadStatus status =
        file.exists ? platform::readProgramFile(file.path, read, limits, stop)
                    : platform::LoadStatus::CannotOpen;
    if (status == platform::LoadStatus::CannotOpen) {
        diskMessage(ed, "Невозможно открыть файл !!!");
        return LoadResult::Failed;
    }
    const std::string line = cp(" Загружается ") + ed.fileName + " ";
    auto box = ed.win.openTextBox(0, 0, std::span<const std::string>(&line, 1));
    if (status == platform::LoadStatus::ReadError) diskMessage(ed, "Ошибка на диске !!!");
    for (const std::string& message : platform::describeCut(read.cut, limits))
        ed.win.messageBox(0, 0, message);
    ed.win.restoreArea(std::move(box));
    ed.setText(std::move(read.text), read.form);
    return LoadResult::Loaded;
}

}  // namespace

const screen::CharSet& fileNameChars() {
    static const screen::CharSet chars = [] {
        screen::CharSet s;
        for (unsigned char c : std::string("!#$%&'()*-./:?@\\^_{}~")) s.set(c);
        for (int c = '0'; c <= '9'; ++c) s.set(static_cast<size_t>(c));
        for (int c = 'A'; c <= 'Z'; ++c) s.set(static_cast<size_t>(c));
        for (int c = 'a'; c <= 'z'; ++c) s.set(static_cast<size_t>(c));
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

bool askFileName(Editor& ed, FileCommand kind) {
    const std::string oldName = ed.fileName, oldDiskName = ed.diskName;
    if (kind == FC_LOAD && ed.modified) {
        const int answer = askSaveChanges(ed.win);
        if (answer == 0 || answer == 3) return false;
        // A save that failed would have the load throw the text away: stay with it instead.
        if (answer == 1 && !fileCommand(ed, FC_SAVE)) return false;
    }
    const char* prompt = kind == FC_LOAD ? kReadPrompt : kWritePrompt;
    const std::string answer =
        ed.win.inputBox(0, 0, cp(prompt), kDefaultName, kMaxNameInput, fileNameChars());
    bool cancelled = ed.win.menuCancelled;
    if (answer.empty()) {
        ed.setNames("noname.pro", "noname.pro");
    } else {
        ed.setFileName(answer);
    }
    if (!cancelled && platform::hasWildcard(ed.diskName)) {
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

bool askWriteFileName(screen::Windows& win, std::string& name) {
    name = win.inputBox(0, 0, cp(kWritePrompt), kDefaultName, kMaxNameInput, fileNameChars());
    if (win.menuCancelled) return false;
    if (name.empty()) name = "noname.pro";
    if (platform::hasWildcard(name)) {
        name = chooseFile(win, name);
        if (win.menuCancelled) return false;
    }
    return true;
}

bool fileCommand(Editor& ed, FileCommand kind) {
    // The names before the dialog: a file that could not be opened or created does not
    // become the text's name, or the next F2 would write the text into it.
    const std::string oldName = ed.fileName, oldDiskName = ed.diskName;
    bool done = false;
    if ((kind == FC_SAVE_AS || kind == FC_LOAD) && !askFileName(ed, kind)) {
        done = false;
    } else if (kind == FC_SAVE || kind == FC_SAVE_AS) {
        done = saveText(ed);
        if (!done && kind == FC_SAVE_AS) ed.setNames(oldName, oldDiskName);
    } else {
        const LoadResult result = loadText(ed, kind == FC_LOAD_CURRENT);
        done = result != LoadResult::Failed;
        if (!done && kind == FC_LOAD) ed.setNames(oldName, oldDiskName);
    }
    ed.drawDecorations();
    return done;
}

}  // namespace korventa::ide
