// The environment: the banner, the editor on the file named at start, the menu bar with its
// pull-down menus, runs of the interpreter on the full screen with the screens swapped, and the
// end of the program with the question whether to save. It owns the program text, the editor,
// the window layer's state and the two saved screens.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicsDevice.h"
#include "ide/Editor.h"
#include "ide/EditorBuffer.h"
#include "ide/ExerciseWindow.h"
#include "ide/Help.h"
#include "ide/Search.h"
#include "ide/SearchTreeWindow.h"
#include "output/SearchTree.h"
#include "platform/Keyboard.h"
#include "screen/Screen.h"
#include "screen/Windows.h"

namespace korventa::ide {

// Why the main loop ended.
enum class EndReason {
    None,
    Quit,   // Выход or Alt-X, the save question answered (or not needed)
    CtrlC,  // Ctrl-C in a run: the text is not asked about
};

class Environment final : public EditorHost {
public:
    // `stackAvailable`: how much of the calling thread's stack a run may use.
    Environment(screen::Screen& screen, platform::Keyboard& keyboard, size_t stackAvailable);

    // The whole life of the program from the banner to the end; `startFile` is the command
    // line's argument, empty for none. Returns the exit code.
    int run(const std::string& startFile);

    // Steps of the life, for tests.
    void startUp(const std::string& startFile);
    void mainLoop();
    // Run, or Debug with the tracer on; `typedQuery`: what the run's first query line begins
    // with, as if typed (a test's query).
    void runProgram(bool trace, const std::string& typedQuery = {});

    // EditorHost
    bool quitProgram() override;
    void showUserScreen() override;
    void help(HelpRequest request, const std::string& word) override;
    void search(SearchRequest request) override;
    ExerciseLoad openExercise(Editor& ed) override;

    // The parts the menus and the editor's keys reach: the help viewer, the search commands
    // and the options dialog unless a test puts others here; each is inert while unset. Help
    // answers whether it could be shown (false: no help file); `word` is Ctrl-F1's word.
    std::function<bool(HelpRequest, const std::string& word)> helpViewer;
    std::function<void(SearchRequest)> searchCommand;
    std::function<void()> optionsDialog;

    // The banner's pause; tests do without it.
    unsigned bannerDelayMs = 4000;
    // What runs draw on; null: each run makes one of its own that shows nothing.
    graphics::GraphicsDevice* graphics = nullptr;
    // The lowest address of the thread's stack, when known: a run may use all of it but the
    // interpreter's margin. Otherwise a run takes `stackAvailable` below where it starts.
    const void* stackBottom = nullptr;
    // Test settings handed to every run: stop it after this many unifications (0: never), and
    // whether its program may open files. Fuzzing needs both, so that no key sequence hangs
    // or reaches past its scratch folder.
    uint64_t runStopAfter = 0;
    bool runFileAccess = true;
    // Whether the start offers back the copy an earlier end kept of the file's changed text
    // (the program on the terminal does; the browser's page offers its copies itself).
    bool offerKeptCopy = false;
    // Whether Сменить Директорию may change the current directory: fuzzing keeps every file
    // its keys name inside its scratch folder.
    bool directoryChange = true;

    screen::Screen& scr;
    platform::Keyboard& kbd;
    EditorBuffer buffer;
    screen::Windows win;
    Editor editor;
    ExerciseDesk exercises;  // the exercise open, if any: its task, its check
    SearchSettings searchSettings;  // the last search's, kept for the next
    std::vector<std::string> queryHistory;  // the lines typed at the prompts of every run
    // The search tree of the last query of the last run (F7 at the prompt and at a tracer's
    // pause, Окно in the menu bar); each query records it afresh, up to its limit.
    output::SearchTree lastTree;
    SearchTreeWindow treeWindow{win, scr, kbd};

    std::string startupFileName = "NONAME.PRO";
    std::unique_ptr<screen::WindowSave> userScreen;    // outside a run: the last run's screen
    std::unique_ptr<screen::WindowSave> editorScreen;  // during a run: the editor's screen
    int nextCommand = 2;
    bool skipMenu = false;
    EndReason ended = EndReason::None;

private:
    void perform(int item);
    void editorCommand();
    void fileMenu();
    void offerKeptCopyOf(const std::string& name);
    void searchMenu();
    void windowMenu();
    // Запуск while an exercise is open: the run, Проверить and the task.
    void runMenu();
    // Проверить and F8: the check of the text against the exercise, and what the report chose.
    void checkExercise();
    void helpContents();
    // The program check before a run: true when the run goes on (no warning, or F9 in their
    // list); false when the student goes back to the editor.
    bool checkBeforeRun();
    static void deleteTempFile();
    // The text's room and the runs' memory model as the options give them.
    void applyMemoryModel();

    size_t stackAvailable_;
    HelpViewer help_;
};

// The program as users start it, `korventa [FILE]`, on the controlling terminal.
int runEnvironment(int argc, char** argv);

}  // namespace korventa::ide
