#include "ide/App.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ide/FileCommands.h"
#include "ide/Options.h"
#include "ide/Rescue.h"
#include "ide/WarningsWindow.h"
#include "platform/Cp866.h"
#include "platform/FileNames.h"
#include "platform/Terminal.h"
#include "platform/Text.h"
#include "platform/ThreadStack.h"
#include "screen/ScreenConsole.h"
#include "screen/TerminalConsole.h"
#include "toplevel/Interpreter.h"
#include "toplevel/RunSettings.h"

namespace korventa::ide {

namespace {

std::string cp(const char* utf8) { return platform::utf8ToCp866(utf8); }

// The desktop under every window: ▒ in blue on light grey.
constexpr uint8_t kDesktopChar = 0xB1;
constexpr uint8_t kDesktopAttr = 0x71;

// The editor's place on the screen and its longest line, as the menu opens it.
constexpr int kEditorLeft = 2, kEditorTop = 2, kEditorWidth = 77, kEditorHeight = 21;
constexpr int kEditorLineLength = 150;

// Menu-bar items.
enum : int {
    kItemFile = 1, kItemEditor = 2, kItemSearch = 3, kItemRun = 4, kItemDebug = 5,
    kItemWindow = 6, kItemOptions = 7, kItemQuit = 8, kItemHelp = 9,
    kCommandCheck = 10,  // no item of the bar: the editor's F8
};

// A run's keys for its duration, given back however the run ends.
class KeysDuringRun {
public:
    KeysDuringRun(platform::Keyboard& kbd, const std::string& typed)
        : kbd_(kbd), own_(kbd.source()), typed_(own_, typed) {
        if (!typed.empty()) kbd_.setSource(&typed_);
    }
    ~KeysDuringRun() {
        if (kbd_.source() == &typed_) kbd_.setSource(own_);
    }
    KeysDuringRun(const KeysDuringRun&) = delete;
    KeysDuringRun& operator=(const KeysDuringRun&) = delete;

private:
    platform::Keyboard& kbd_;
    platform::KeySource* own_;
    TypedAhead typed_;
};

// The file nothing creates and the end of the program deletes.
constexpr const char* kTempFile = "$$TEMP$$.PRO";

}  // namespace

Environment::Environment(screen::Screen& screen, platform::Keyboard& keyboard, size_t stackAvailable)
    : scr(screen), kbd(keyboard), win(screen, keyboard), editor(screen, keyboard, win, buffer),
      exercises(win, screen, keyboard), stackAvailable_(stackAvailable), help_(screen, keyboard, win) {
    editor.host = this;
    exercises.helpContents = [this] { helpContents(); };
    helpViewer = [this](HelpRequest r, const std::string& word) {
        if (r != HelpRequest::WordAtCursor)
            return help_.request(r == HelpRequest::Index ? HelpMode::Contents : HelpMode::Previous);
        // The editor's own word: the screen's cells would run into the window's frame.
        if (!help_.tried()) help_.openHelpFile(locateHelpFile());
        if (!help_.available()) return false;
        help_.showHelpFor(word);
        return true;
    };
    searchCommand = [this](SearchRequest r) {
        switch (r) {
        case SearchRequest::Find: ide::searchCommand(editor, searchSettings, SC_FIND); break;
        case SearchRequest::Replace: ide::searchCommand(editor, searchSettings, SC_REPLACE); break;
        case SearchRequest::FindNext: ide::searchCommand(editor, searchSettings, SC_FIND_NEXT); break;
        case SearchRequest::GoToLine: goToLine(editor, -1); break;
        }
    };
    optionsDialog = [this] {
        ide::optionsDialog(win, editor.options);
        applyMemoryModel();
    };
    // The memory model a user's environment asks for, until the options dialog changes it.
    const char* model = std::getenv("KORVENTA_MEMORY_MODEL");
    editor.options.largeMemory = model && std::strcmp(model, "large") == 0;
    applyMemoryModel();
    // The environment's windows have double lines and no sound until the user asks for it.
    win.frameStyle = screen::kDoubleFrame;
    win.scheme.sound = false;
}

int Environment::run(const std::string& startFile) {
    startUp(startFile);
    mainLoop();
    return 0;
}

void Environment::startUp(const std::string& startFile) {
    rescue::watch(&editor);
    scr.write("\r\n\r\n");
    scr.writeLine(cp("-- KORVENTA v" KORVENTA_VERSION " -- Учебная система логического программирования"));
    if (bannerDelayMs) scr.delay(bannerDelayMs);
    startupFileName = startFile.empty() ? std::string("NONAME.PRO") : startFile;
    editor.setFileName(startupFileName);
    userScreen = win.saveArea(1, 1, screen::kCols, screen::kRows);
    scr.fillAt(screen::kCols * screen::kRows, kDesktopChar, 1, 1, kDesktopAttr);
    if (offerKeptCopy) offerKeptCopyOf(startupFileName);
    nextCommand = kItemEditor;
    skipMenu = true;
}

void Environment::offerKeptCopyOf(const std::string& name) {
    if (platform::upperCase(name) == "NONAME.PRO") return;
    const std::string copy = rescue::keptCopyFor(editor.diskName);
    if (copy.empty()) return;
    // As the browser's page offers the copy a closed page kept, with the same three answers;
    // here the copy opens under the file's own name, so that F2 puts it into the file.
    std::string shown = platform::utf8ToCp866(copy);
    if (shown.size() > 60) shown = "..." + shown.substr(shown.size() - 57);
    const std::string lines[] = {
        cp(" Сохранён изменённый текст: ") + shown + " ",
        cp(" Он новее файла ") + editor.fileName + cp(", в который не был записан. "),
        "",
        cp("  [ ^Открыть ]  [ ^Не сейчас ]  [ ^Удалить ]"),
    };
    switch (win.menu(0, 0, lines, 1)) {
    case 1: editor.keptCopy = copy; break;
    case 3: ::unlink(copy.c_str()); break;
    default: break;  // Не сейчас, Esc: the copy waits for the next start
    }
}

void Environment::mainLoop() {
    static const std::string bar[] = {
        cp(" [^Файл] [^Редактор] [^Поиск] [^Запуск] [^Отладка] [О^кно] [Опции] [^Выход] [По^дсказка] ")};
    while (ended == EndReason::None) {
        const int item = skipMenu ? nextCommand : win.menu(1, 1, bar, 1);
        if (item == 0 || item == kItemEditor) skipMenu = false;
        perform(item);
    }
}

void Environment::perform(int item) {
    switch (item) {
    case 0:
    case kItemEditor: editorCommand(); break;
    case kItemFile: fileMenu(); break;
    case kItemSearch:
        searchMenu();
        nextCommand = kItemEditor;
        skipMenu = true;
        break;
    case kItemRun:
        // The editor's F9 runs at once; the bar's Запуск offers the check beside the run.
        if (exercises.isOpen() && !skipMenu) runMenu();
        else runProgram(false);
        break;
    case kCommandCheck: checkExercise(); break;
    case kItemDebug: runProgram(true); break;
    case kItemWindow: windowMenu(); break;
    case kItemOptions:
        if (optionsDialog) optionsDialog();
        break;
    case kItemQuit: quitProgram(); break;
    case kItemHelp: helpContents(); break;
    default: break;
    }
}

void Environment::editorCommand() {
    const EditorExit exit = editor.editorOpen
        ? editor.editLoop()
        : editor.openEditor(startupFileName, kEditorLineLength, kEditorLeft, kEditorTop,
                            kEditorWidth, kEditorHeight);
    if (exit == EditorExit::Run || exit == EditorExit::Check) {
        nextCommand = exit == EditorExit::Run ? kItemRun : kCommandCheck;
        skipMenu = true;
    }
}

void Environment::fileMenu() {
    static const std::string lines[] = {
        cp("[^Загрузить        ]"), cp("[^Сохранить        ]"), cp("[Сохранить ^Как    ]"),
        cp("[Сменить Директорию]")};
    switch (win.menu(2, 2, lines, 1)) {
    case 1: fileCommand(editor, FC_LOAD); break;
    case 2: fileCommand(editor, FC_SAVE); break;
    case 3: fileCommand(editor, FC_SAVE_AS); break;
    case 4:
        if (directoryChange) changeDirectoryCommand(editor);
        break;
    default: break;
    }
}

void Environment::searchMenu() {
    static const std::string lines[] = {
        cp("[^Поиск            ]"), cp("[^Замена           ]"), cp("[Найти ^след.      ]"),
        cp("[Переход ^на строку]"), cp("[^Отменить         ]"), cp("[По^вторить        ]")};
    switch (win.menu(10, 2, lines, 1)) {
    case 1: search(SearchRequest::Find); break;
    case 2: search(SearchRequest::Replace); break;
    case 3: search(SearchRequest::FindNext); break;
    case 4: search(SearchRequest::GoToLine); break;
    case 5: editor.undo(); break;
    case 6: editor.redo(); break;
    default: break;
    }
}

void Environment::windowMenu() {
    static const std::string lines[] = {cp("[^Дерево поиска   F7]")};
    if (win.menu(36, 2, lines, 1) == 1) treeWindow.showSearchTree(lastTree, false);
}


void Environment::runMenu() {
    static const std::string lines[] = {cp("[^Запуск    ]"), cp("[^Проверить ]"), cp("[За^дание   ]")};
    switch (win.menu(22, 2, lines, 1)) {
    case 1: runProgram(false); break;
    case 2: checkExercise(); break;
    case 3:
        exercises.showTask();
        nextCommand = kItemEditor;
        skipMenu = true;
        break;
    default: break;  // Esc: the menu bar again
    }
}

void Environment::checkExercise() {
    nextCommand = kItemEditor;
    skipMenu = true;
    if (!exercises.isOpen()) return;  // F8 without an exercise does nothing
    const ReportChoice choice = exercises.check(buffer.lines);
    if (choice.test >= 0) {
        runProgram(false, exercises.session()->ex.tests[static_cast<size_t>(choice.test)].query);
    } else if (choice.line >= 0) {
        editor.showPlace(choice.line, 0);
    }
}

ExerciseLoad Environment::openExercise(Editor& ed) { return exercises.open(ed); }

void Environment::search(SearchRequest request) {
    if (searchCommand) searchCommand(request);
}

void Environment::help(HelpRequest request, const std::string& word) {
    // F1 while an exercise is open brings its task back; Подсказка shows the help's contents.
    if (request == HelpRequest::Index && exercises.isOpen()) {
        exercises.showTask();
        return;
    }
    if (!helpViewer || !helpViewer(request, word)) win.messageBox(0, 0, helpMissingMessage());
}

void Environment::helpContents() {
    if (!helpViewer || !helpViewer(HelpRequest::Index, {})) win.messageBox(0, 0, helpMissingMessage());
}

void Environment::runProgram(bool trace, const std::string& typedQuery) {
    if (editor.options.warnings && !checkBeforeRun()) return;
    RunMode mode;
    mode.trace = trace;
    mode.allSolutions = editor.options.findAllSolutions;
    mode.markers = static_cast<uint8_t>(editor.options.commentMarkers & 7);
    editorScreen = win.saveArea(1, 1, screen::kCols, screen::kRows);
    win.restoreArea(std::move(userScreen));

    bool back;
    Interpreter::ErrorPlace errorPlace;
    {
        // A fresh interpreter for every run: nothing of one run survives into the next.
        screen::ScreenConsole console(scr);
        auto interp = std::make_unique<Interpreter>(console, kbd);
        RunSettings settings;
        settings.text = &buffer;
        settings.graphics = graphics;
        settings.model = editor.options.largeMemory ? term::MemoryModel::Large
                                                    : term::MemoryModel::Small;
        settings.queryHistory = &queryHistory;  // Up at the prompt reaches earlier runs' queries
        settings.stackBottom = stackBottom;
        settings.stackAvailable = stackAvailable_;
        settings.stopAfter = runStopAfter;
        settings.fileAccess = runFileAccess;
        settings.suggestNames = editor.options.warnings;
        settings.keyBeginsNextQuery = true;
        settings.hintOnScreen = true;
        configureRun(*interp, settings);
        interp->searchTree = &lastTree;
        interp->treeViewer = &treeWindow;
        const KeysDuringRun keys(kbd, typedQuery);
        back = interp->runTopLevel(mode);
        errorPlace = interp->errorPlace;
    }
    if (!back) {
        deleteTempFile();
        ended = EndReason::CtrlC;
        return;
    }
    userScreen = win.saveArea(1, 1, screen::kCols, screen::kRows);
    win.restoreArea(std::move(editorScreen));
    nextCommand = kItemEditor;
    skipMenu = true;
    editor.drawDecorations();
    // An error in the text: the editor opens on it, as the report named it.
    if (errorPlace.line >= 0) editor.showPlace(errorPlace.line, errorPlace.column);
}

bool Environment::checkBeforeRun() {
    CheckSettings settings;
    settings.markers = static_cast<char>('0' + (editor.options.commentMarkers & 7));
    settings.model = editor.options.largeMemory ? term::MemoryModel::Large : term::MemoryModel::Small;
    const std::vector<ProgramWarning> warnings = checkProgram(buffer, settings);
    if (warnings.empty()) return true;
    const WarningsChoice choice = showWarnings(win, scr, kbd, warnings);
    if (choice.run) return true;
    nextCommand = kItemEditor;
    skipMenu = true;
    if (choice.line >= 0) editor.showPlace(choice.line, choice.column);
    return false;
}

bool Environment::quitProgram() {
    if (editor.modified) {
        const int answer = askSaveChanges(win);
        if (answer == 0 || answer == 3) return false;
        // The text is never given up for a save that failed: its message has been shown, and
        // the user stays in the editor with the text.
        if (answer == 1 && !fileCommand(editor, FC_SAVE)) return false;
    }
    rescue::watch(nullptr);
    win.restoreArea(std::move(userScreen));
    deleteTempFile();
    ended = EndReason::Quit;
    return true;
}

void Environment::applyMemoryModel() {
    // The large model reads as many lines as a run's byte budget holds at their longest.
    buffer.maxLines = editor.options.largeMemory ? largeModelTextLines(term::kDefaultHeapBudget)
                                                 : kMaxEditorLines;
}

void Environment::showUserScreen() {
    auto current = win.saveArea(1, 1, screen::kCols, screen::kRows);
    win.restoreArea(std::move(userScreen));
    kbd.readKeyCode();
    userScreen = win.saveArea(1, 1, screen::kCols, screen::kRows);
    win.restoreArea(std::move(current));
}

void Environment::deleteTempFile() {
    const platform::ResolvedName temp = platform::resolveFileName(kTempFile);
    if (temp.exists) ::unlink(temp.path.c_str());  // a missing file is no error
}

// ---- the program on the terminal --------------------------------------------------------------

namespace {

// The environment's thread stack: deep terms end in the system's own error, whatever the limit
// of the shell that started the program.
constexpr size_t kEnvironmentStack = size_t(256) << 20;
// What the environment's own frames may take above a run's.
constexpr size_t kEnvironmentFrames = size_t(1) << 20;

struct Job {
    screen::TerminalConsole* console;
    graphics::GraphicsDevice* graphics;
    std::string file;
    EndReason ended = EndReason::None;
    std::unique_ptr<Environment> env;
};

void* environmentThread(void* arg) {
    auto* job = static_cast<Job*>(arg);
    job->env = std::make_unique<Environment>(job->console->screen, job->console->keyboard,
                                             kEnvironmentStack - kEnvironmentFrames);
    job->env->graphics = job->graphics;
    job->env->offerKeptCopy = true;
    job->env->stackBottom = platform::threadStackBottom();
    job->env->run(job->file);
    job->ended = job->env->ended;
    return nullptr;
}

}  // namespace

int runEnvironment(int argc, char** argv) {
    Job job;
    if (argc > 1) job.file = platform::utf8ToCp866(argv[1]);
    screen::TerminalConsole console;
    if (!console.start()) {
        std::fprintf(stderr, "korventa: %s\n", console.terminal.error().c_str());
        return 2;
    }
    job.console = &console;
    platform::Terminal::setExitHook(rescue::onAbnormalExit);

    // Pictures go where the text screen is; with standard output elsewhere, only to a display
    // asked for by name.
    graphics::GraphicsOptions graphicsOptions;
    graphicsOptions.display = platform::resolveDisplayChoice("");
    if (graphicsOptions.display == platform::DisplayChoice::Auto && !isatty(STDOUT_FILENO))
        graphicsOptions.display = platform::DisplayChoice::None;
    graphicsOptions.terminalFd = STDOUT_FILENO;
    // A picture in the terminal stands where the text screen is: the screen's changes wait
    // until the picture goes (or a run's last status line would be drawn over it).
    graphicsOptions.textScreenHeld = [&console](bool held) { console.terminal.holdScreen(held); };
    graphics::GraphicsDevice graphics(std::move(graphicsOptions));
    graphics::GraphicsKeySource graphicsKeys(console.terminal, graphics);
    console.keyboard.setSource(&graphicsKeys);
    job.graphics = &graphics;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kEnvironmentStack);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attr, environmentThread, &job) == 0;
    pthread_attr_destroy(&attr);
    if (started) pthread_join(thread, nullptr);

    // Ctrl-C in a run ends the program without the save question: a changed text is kept.
    std::string rescued;
    const bool rescueOk = job.ended == EndReason::CtrlC && rescue::saveIfModified(rescued);
    rescue::watch(nullptr);
    platform::Terminal::setExitHook(nullptr);
    console.keyboard.setSource(&console.terminal);
    console.stop();
    if (!started) {
        std::fprintf(stderr, "korventa: cannot start the environment\n");
        return 2;
    }
    if (!rescued.empty())
        std::fprintf(stderr, "korventa: изменённый текст программы %s %s\n",
                     rescueOk ? "записан в" : "не удалось записать в", rescued.c_str());
    return 0;
}

}  // namespace korventa::ide
