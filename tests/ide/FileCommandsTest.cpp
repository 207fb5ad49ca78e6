// The file commands inside the environment: load and save round trips with line comments and
// UTF-8 files, names found and written without regard to case, the file-name box, the sorted
// wildcard list, the question before a changed text is replaced, and the failures' messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "EnvironmentFixture.h"
#include "ide/FileCommands.h"

namespace korventa::ide {
namespace {

using test::cp;
using test::readBytes;
using test::writeBytes;

std::set<std::string> filesHere() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.insert(e.path().filename());
    return names;
}

TEST(FileList, SortedByExtensionThenName) {
    std::vector<std::string> names = {"B.PRO", "README", "a.pro", "A.PRO", "C.BAK", "X.P", "A.PRX"};
    sortFileList(names);
    // ".BA" < ".P" < ".PR" (A.PRO and A.PRX tie, in directory order) < ".pr" < "REA".
    EXPECT_EQ(names, (std::vector<std::string>{"C.BAK", "X.P", "A.PRO", "A.PRX", "B.PRO", "a.pro", "README"}));
}

TEST(FileList, RowsOfFiveNamesInTwelveColumns) {
    std::vector<std::string> names;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) of a literal + a temporary string.
    for (int i = 1; i <= 6; ++i)
        names.push_back(std::string("F").append(std::to_string(i)).append(".PRO"));
    const auto lines = fileListLines(names);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], cp("  Выберите файл:            "));
    EXPECT_EQ(lines[1], " [F1.PRO      ]  [F2.PRO      ]  [F3.PRO      ]  [F4.PRO      ]  [F5.PRO      ] ");
    EXPECT_EQ(lines[2], " [F6.PRO      ] ");
    // A name of today longer than the field widens it, with fewer names to a row.
    const auto wide = fileListLines({std::string(30, 'n') + ".pro", "b.pro", "c.pro"});
    EXPECT_EQ(wide.size(), 3u);
    EXPECT_LE(screen::visibleLength(wide[1]), 78);
}

using FileCommandsTest = test::EnvironmentTest;

TEST_F(FileCommandsTest, LoadAndSaveRoundTripWithCommentsUnderTheFilesOwnName) {
    const std::string comment = "#00003 00004\r\n" + cp("про d и e") + "\r\n\r\n\r\n\r\n" + cp("конец") + "\r\n";
    writeBytes("PROG.PRO", "a.\r\nb.\r\nc.\r\nd.\r\ne.\r\n" + comment);
    start("prog.pro", "x<F2>");
    EXPECT_NE(title().find("Редактируется: prog.pro"), std::string::npos) << title();
    EXPECT_TRUE(env->editor.commentPane);
    ASSERT_EQ(env->editor.comments.size(), 1u);
    EXPECT_EQ(env->editor.comments[0].firstLine, 3);
    EXPECT_FALSE(env->editor.modified);
    // Written back into the user's file, comments after the text; no second file beside it.
    EXPECT_EQ(readBytes("PROG.PRO"), "xa.\r\nb.\r\nc.\r\nd.\r\ne.\r\n" + comment);
    EXPECT_EQ(filesHere(), (std::set<std::string>{"PROG.PRO"}));
}

TEST_F(FileCommandsTest, Utf8FileIsReadAsCp866AndSavedBackAsUtf8) {
    writeBytes("utf.pro", "% Привет\n\tp(1).\n");
    start("utf.pro", "<Down><End>я<F2>");
    EXPECT_EQ(env->buffer.lines[0], cp("% Привет"));
    EXPECT_EQ(env->buffer.lines[1], "\tp(1).\xEF");  // я in CP866
    EXPECT_EQ(readBytes("utf.pro"), "% Привет\n\tp(1).я\n");
}

TEST_F(FileCommandsTest, Cp866FileStaysCp866WithItsLineEnds) {
    writeBytes("R.PRO", cp("р(1).") + "\n");  // not UTF-8: р is E0h
    start("r.pro", "<End>.<F2>");
    EXPECT_EQ(readBytes("R.PRO"), cp("р(1)..") + "\n");
}

TEST_F(FileCommandsTest, WildcardWithNoMatchesFallsBackToNonameAndKeepsTheText) {
    writeBytes("notes.txt", "n\r\n");
    start("", "x<F3>Н<Enter>  ");
    EXPECT_TRUE(shown("Файл изменен. Сохранить его ?"));
    EXPECT_TRUE(shown(" Нет таких файлов "));
    EXPECT_TRUE(shown("Невозможно открыть файл !!!"));
    EXPECT_EQ(line(0), "x");
    EXPECT_TRUE(env->editor.modified);
    EXPECT_NE(title().find("Редактируется: NONAME.PRO"), std::string::npos);
    EXPECT_EQ(sound.log, "bell");
}

TEST_F(FileCommandsTest, WildcardListShowsDiskNamesSortedAndLoadsThePick) {
    writeBytes("two.pro", "t(1).\r\n");
    writeBytes("One.PRO", "o(1).\r\n");
    writeBytes("x.txt", "x\r\n");
    start("", "<F3><Enter><Right><Enter>");
    const std::string list = screenWith("Выберите файл:");
    EXPECT_NE(list.find("One.PRO       two.pro"), std::string::npos) << list;
    EXPECT_EQ(list.find("x.txt"), std::string::npos);
    EXPECT_EQ(line(0), "t(1).");
    EXPECT_EQ(env->editor.diskName, "two.pro");
    EXPECT_NE(title().find("Редактируется: two.pro"), std::string::npos);
}

TEST_F(FileCommandsTest, EscInTheNameBoxOrTheListKeepsNameAndText) {
    writeBytes("a.pro", "a(1).\r\n");
    start("a.pro", "<F3><Esc><F3><Enter><Esc>");
    EXPECT_TRUE(shown("Чтение : Введите имя файла"));
    EXPECT_TRUE(shown("Выберите файл:"));
    EXPECT_EQ(env->editor.fileName, "A.PRO");
    EXPECT_EQ(env->editor.diskName, "a.pro");
    EXPECT_EQ(line(0), "a(1).");
}

TEST_F(FileCommandsTest, SaveAsKeepsTheTypedCaseAndReusesAFileDifferingOnlyInCase) {
    writeBytes("other.pro", "o.\r\n");
    start("", "z<Esc>ФКMyProg.pro<Enter><Esc>y<F2><Esc>ФКOTHER.PRO<Enter>Д");
    EXPECT_TRUE(shown("Запись : Введите имя файла"));
    EXPECT_EQ(readBytes("MyProg.pro"), "zy\r\n");
    EXPECT_EQ(readBytes("other.pro"), "zy\r\n");
    EXPECT_EQ(filesHere(), (std::set<std::string>{"MyProg.pro", "other.pro"}));
    EXPECT_EQ(env->editor.fileName, "OTHER.PRO");
}

TEST_F(FileCommandsTest, LoadOfAChangedTextAsksFirst) {
    writeBytes("a.pro", "a(1).\r\n");
    start("a.pro", "q<F3><Esc>");
    EXPECT_EQ(line(0), "qa(1).");
    EXPECT_EQ(readBytes("a.pro"), "a(1).\r\n");
    // Да saves before the name is asked for.
    resume("<F3>Д<Esc>");
    EXPECT_EQ(readBytes("a.pro"), "qa(1).\r\n");
    EXPECT_FALSE(env->editor.modified);
    EXPECT_EQ(env->editor.fileName, "A.PRO");
}

TEST_F(FileCommandsTest, SaveThatCannotCreateTheFileKeepsTheTextModified) {
    std::filesystem::create_directory("sub");
    start("sub", " x<F2> ");
    // The start could not read a directory, and the save cannot write one.
    EXPECT_EQ(sound.log, "bell bell");
    EXPECT_TRUE(shown("Невозможно открыть файл !!!"));
    EXPECT_TRUE(env->editor.modified);
    EXPECT_EQ(line(0), "x");
    EXPECT_TRUE(std::filesystem::is_directory("sub"));
}

TEST_F(FileCommandsTest, ACutTextSaysSoAndIsNotSavedOverItsFile) {
    std::string big;
    for (int i = 0; i < 3500; ++i) big.append("l").append(std::to_string(i)).append(".\r\n");
    big += "#00001 00001\r\n" + cp("про l1") + "\r\n\r\n\r\n\r\n\r\n";
    writeBytes("BIG.PRO", big);
    start("big.pro", " x<F2> ");
    EXPECT_TRUE(shown("Текст урезан до 2937 строк: не прочитано строк файла: 563"));
    EXPECT_EQ(env->buffer.lastLine(), kMaxEditorLines - 1);
    // The comments after the lines left out are read all the same.
    ASSERT_EQ(env->editor.comments.size(), 1u);
    EXPECT_TRUE(shown("Текст урезан при чтении: сохраните его под другим именем (Сохранить Как)"));
    EXPECT_EQ(readBytes("BIG.PRO"), big);
    EXPECT_TRUE(env->editor.modified);
    EXPECT_EQ(filesHere(), (std::set<std::string>{"BIG.PRO"}));
}

TEST_F(FileCommandsTest, ACutTextGoesToAnotherNameAndFromThereOn) {
    std::string big;
    for (int i = 0; i < kMaxEditorLines + 1; ++i) big += "l.\r\n";
    writeBytes("BIG.PRO", big);
    ASSERT_TRUE(std::filesystem::is_regular_file("BIG.PRO"));
    start("big.pro", " ");
    env->editor.setFileName("OTHER.PRO");
    EXPECT_TRUE(fileCommand(env->editor, FC_SAVE));
    EXPECT_TRUE(fileCommand(env->editor, FC_SAVE));
    EXPECT_EQ(readBytes("OTHER.PRO").size(), big.size() - 4);
    // Whatever name reaches the cut file, it is not written over.
    std::filesystem::create_hard_link("BIG.PRO", "SAME.PRO");
    env->editor.setFileName("same.pro");
    EXPECT_FALSE(fileCommand(env->editor, FC_SAVE));
    EXPECT_EQ(readBytes("BIG.PRO"), big);
}

TEST_F(FileCommandsTest, APipeThatGivesNothingIsLeftWithF10) {
    start("", " ");
    ASSERT_EQ(::mkfifo("P.PRO", 0600), 0);
    const int writer = ::open("P.PRO", O_RDWR | O_NONBLOCK);  // there, but writing nothing
    ASSERT_GE(writer, 0);
    platform::ScriptedKeys typed("<F10>");
    kbd.setSource(&typed);
    env->editor.setFileName("P.PRO");
    EXPECT_TRUE(fileCommand(env->editor, FC_LOAD_CURRENT));
    kbd.setSource(&keys);
    ::close(writer);
    EXPECT_TRUE(env->editor.fileForm.partialSource.known);
    EXPECT_EQ(line(0), "");
}

TEST_F(FileCommandsTest, UntouchedLinesOfAUtf8FileComeBackByteForByte) {
    const std::string file = "% € ½ — 😀 мама\nдом.\n% ┬╜ → ♪\n";
    writeBytes("U.PRO", file);
    start("u.pro", "<Down>x<F2>");
    EXPECT_EQ(line(0), "% ? ? ? ? мама");
    EXPECT_EQ(readBytes("U.PRO"), "% € ½ — 😀 мама\nxдом.\n% ┬╜ → ♪\n");
    EXPECT_FALSE(shown("записаны как ?"));
}

TEST_F(FileCommandsTest, AChangedLineThatLosesCharactersSaysSo) {
    writeBytes("U.PRO", "% €uro\r\nдом.\r\n");
    start("u.pro", "<End>s<F2> <F2>");
    EXPECT_EQ(readBytes("U.PRO"), "% ?uros\r\nдом.\r\n");
    EXPECT_TRUE(shown("В изменённых строках символы вне кодовой страницы 866 записаны как ?"));
    // Said once: the file now holds the "?" the text shows.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const std::string& s) { return s.find("записаны как ?") != std::string::npos; }),
              1);
}

// A line keeps its own characters through whatever the editor does with it, among lines that
// show the same text: edited elsewhere, moved, copied, deleted and brought back by undo.
TEST_F(FileCommandsTest, EveryLineOfAUtf8FileKeepsItsOwnCharactersWhereverItGoes) {
    const struct {
        const char* what;
        std::string file, keys, saved;
        bool lost;  // the save says that characters went as "?"
    } cases[] = {
        {"an edit of another line", "% a?b\n% a€b\n% a😀b\np(a).\n", "<C-PgDn>x<F2>",
         "% a?b\n% a€b\n% a😀b\np(a).x\n", false},
        {"one of two look-alikes edited, a line added", "% a€b\n% a😀b\np.\n",
         "<End>c<C-PgDn><End><Enter>q.<F2>", "% a?bc\n% a😀b\np.\nq.\n", true},
        {"a line moved past another of its look", "% a€b\n% a😀b\np.\nq.\n",
         "<C-k>b<Down><C-k>k<Down><Down><C-k>v<F2>", "% a😀b\np.\n% a€b\nq.\n", false},
        // A copy of a line, unchanged, is that line again.
        {"a line copied above another of its look", "% a€b\n% a😀b\np.\n",
         "<Down><C-k>b<Down><C-k>k<C-PgUp><C-k>c<F2>", "% a😀b\n% a€b\n% a😀b\np.\n", false},
        {"a line deleted, saved and undeleted", "% a€b\n% a😀b\np.\n", "<C-y><F2><C-z><F2>",
         "% a€b\n% a😀b\np.\n", false},
        {"a line deleted and put back by Ctrl-Q L", "% a€b\n% a😀b\np.\n", "<C-y><Down><C-q>l<F2>",
         "% a😀b\n% a€b\np.\n", false},
        {"an edit saved and undone", "% €uro\n", "<End>x<F2><Esc><C-z><F2>", "% €uro\n", true},
        {"a line split and joined again", "% a€b\n% a😀b\n", "<Right><Right><Enter><BS><F2>",
         "% a€b\n% a😀b\n", false},
    };
    for (const auto& c : cases) {
        seen.clear();
        freshEnvironment();
        writeBytes("U.PRO", c.file);
        start("u.pro", c.keys);
        EXPECT_EQ(readBytes("U.PRO"), c.saved) << c.what;
        EXPECT_EQ(shown("записаны как ?"), c.lost) << c.what;
    }
}

TEST_F(FileCommandsTest, LineEndsComeBackAsTheFileHadThem) {
    start("", " ");
    Editor& ed = env->editor;
    const std::pair<std::string, std::string> cases[] = {
        {"a.\nb.\n", "xa.\nb.\n"},                      // LF, as the editors of this machine write
        {"a.\r\nb.", "xa.\r\nb."},                       // no line end after the last line
        {cp("а.") + "\r\n", std::string("x").append(cp("а.")).append("\r\n")},    // CP866 with CR LF
        {"", "x\r\n"},                                   // empty: as a new file
    };
    for (const auto& [before, after] : cases) {
        writeBytes("E.PRO", before);
        ed.setFileName("E.PRO");
        ASSERT_TRUE(fileCommand(ed, FC_LOAD_CURRENT));
        ed.typeChar('x');
        ASSERT_TRUE(fileCommand(ed, FC_SAVE));
        EXPECT_EQ(readBytes("E.PRO"), after) << before;
    }
    // A new text gets CR LF.
    ed.setText(platform::ProgramText{{"x"}, {}}, platform::FileForm{});
    ed.setFileName("NEW.PRO");
    ASSERT_TRUE(fileCommand(ed, FC_SAVE));
    EXPECT_EQ(readBytes("NEW.PRO"), "x\r\n");
}

// A text replaced while the cursor stood far below the new text's end: the status is drawn
// for the new text's line 0, whichever way the text was replaced.
TEST_F(FileCommandsTest, ReplacingALongTextPutsTheCursorOnTheNewTextsFirstLine) {
    std::string longText;
    for (int i = 0; i < 1000; ++i) longText += "f(" + std::to_string(i) + ").\r\n";
    writeBytes("family.pro", "parent(a, b).\r\n");
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"F2, then F3 with a name", "<C-PgDn><F2><F3>family.pro<Enter>"},
        {"Да to the save question", "<C-PgDn>x<F3>Дfamily.pro<Enter>"},
        {"F3 from the file list", "<C-PgDn><F2><F3>fam*.pro<Enter><Enter>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("LONG.PRO", longText);
        seen.clear();
        start("long.pro", c.script);
        EXPECT_EQ(line(0), "parent(a, b).");
        EXPECT_EQ(env->editor.cursorLine(), 0);
        EXPECT_NE(test::screenText(scr).find("═ 0:1 [112]"), std::string::npos) << test::screenText(scr);
        freshEnvironment();
    }
}

// A load that cannot open its file, or a save under a name that cannot be created, leaves the
// text under its old name: the next F2 writes the old file, not one named after the failure.
TEST_F(FileCommandsTest, FailedLoadOrSaveAsKeepsTheOldName) {
    writeBytes("a.pro", "a(1).\r\n");
    std::filesystem::create_directory("adir");
    start("a.pro", "<F3>adir<Enter> <F3>nodir/x.pro<Enter> ");
    EXPECT_EQ(sound.log, "bell bell");
    EXPECT_EQ(env->editor.fileName, "A.PRO");
    EXPECT_NE(title().find("Редактируется: a.pro"), std::string::npos) << title();
    resume("<Esc>ФКnodir/y.pro<Enter> <Esc>q<F2>");
    EXPECT_EQ(env->editor.diskName, "a.pro");
    EXPECT_EQ(readBytes("a.pro"), "qa(1).\r\n");
    EXPECT_EQ(filesHere(), (std::set<std::string>{"a.pro", "adir"}));
}

// A name that stands for no file yet opens an empty text under that name, no box in the way of
// the keys typed ahead; the first save creates the file. A file that exists but cannot be read
// still has its box.
TEST_F(FileCommandsTest, StartOnANewFileTakesEveryKeyAndTheFirstSaveCreatesIt) {
    start("new.pro", "x(1).<Enter>y.<F2>");
    EXPECT_FALSE(shown("Невозможно открыть файл !!!"));
    EXPECT_EQ(sound.log, "");
    EXPECT_NE(title().find("Редактируется: new.pro"), std::string::npos) << title();
    EXPECT_EQ(readBytes("new.pro"), "x(1).\r\ny.\r\n");
}

TEST_F(FileCommandsTest, StartOnAFileThatCannotBeReadShowsTheBox) {
    writeBytes("locked.pro", "l.\r\n");
    std::filesystem::permissions("locked.pro", std::filesystem::perms::none);
    if (std::FILE* f = std::fopen("locked.pro", "rb")) {  // the superuser reads it all the same
        std::fclose(f);
        GTEST_SKIP() << "files without permissions are readable here";
    }
    start("locked.pro", " ");
    EXPECT_TRUE(shown("Невозможно открыть файл !!!"));
    EXPECT_EQ(sound.log, "bell");
}


// Save As and the block write find an existing file as every name is found, whatever its
// case, and ask before they write over it; Нет, the first choice, leaves the file alone.
TEST_F(FileCommandsTest, WritingOverAnExistingFileAsksFirst) {
    writeBytes("HANOI.PRO", "hanoi.\r\n");
    writeBytes("LISTS.PRO", "lists.\r\n");
    start("newfile.pro", "abc(1).<Esc>ФКhanoi.pro<Enter><Enter>");
    EXPECT_TRUE(shown("Файл HANOI.PRO существует. Стереть его ?"));
    EXPECT_EQ(readBytes("HANOI.PRO"), "hanoi.\r\n");
    EXPECT_EQ(env->editor.fileName, "NEWFILE.PRO");  // not saved: the name stays
    EXPECT_TRUE(env->editor.modified);
    resume("<Home><C-k>b<End><C-k>k<C-k>slists.pro<Enter><Enter><C-k>slists.pro<Enter>Д");
    EXPECT_EQ(readBytes("LISTS.PRO"), "abc(1).\r\n");
    resume("<Esc>ФКHanoi.Pro<Enter>Д");
    EXPECT_EQ(readBytes("HANOI.PRO"), "abc(1).\r\n");
    EXPECT_EQ(filesHere(), (std::set<std::string>{"HANOI.PRO", "LISTS.PRO"}));
    EXPECT_FALSE(env->editor.modified);
    // Save As onto the text's own file is a save: nothing to ask.
    seen.clear();
    resume("<Home>!<Esc>ФКhanoi.pro<Enter>");
    EXPECT_FALSE(shown("существует"));
    EXPECT_EQ(readBytes("HANOI.PRO"), "!abc(1).\r\n");
}

// Russian letters and blanks go into every box a name is typed in, and reach the disk in UTF-8.
TEST_F(FileCommandsTest, NamesWithRussianLettersAndBlanks) {
    writeBytes("род.pro", "отец(иван).\r\n");
    std::filesystem::create_directory("Мои программы");
    start("", "<F3>род.pro<Enter>");
    EXPECT_EQ(line(0), "отец(иван).");
    EXPECT_NE(title().find("Редактируется: род.pro"), std::string::npos) << title();
    resume("<Esc>ФКмои программы/новый род.pro<Enter>");
    // The file was UTF-8, and so are the files its text goes to.
    EXPECT_EQ(readBytes("Мои программы/новый род.pro"), "отец(иван).\r\n");
    resume("<C-k>b<End><C-k>k<C-k>s  блок 1.pro <Enter>");  // blanks around the name are dropped
    EXPECT_EQ(readBytes("блок 1.pro"), "отец(иван).\r\n");
    EXPECT_EQ(sound.log, "");
}

// F3 with a name that stands for no file starts a new text under it; a wildcard that matches
// nothing or a folder that is not there still says so.
TEST_F(FileCommandsTest, LoadOfANewNameStartsANewText) {
    writeBytes("a.pro", "a(1).\r\n");
    start("a.pro", "<F3>new.pro<Enter>n(1).<F2>");
    EXPECT_FALSE(shown("Невозможно открыть файл"));
    EXPECT_NE(title().find("Редактируется: new.pro"), std::string::npos) << title();
    EXPECT_EQ(readBytes("new.pro"), "n(1).\r\n");
    EXPECT_EQ(readBytes("a.pro"), "a(1).\r\n");
    resume("<F3>nodir/b.pro<Enter> ");
    EXPECT_TRUE(shown("Нет такой директории: nodir"));
    EXPECT_EQ(env->editor.fileName, "NEW.PRO");
    EXPECT_EQ(sound.log, "bell");
}

// A save into a folder that is not there says so plainly, and the name stays the old one.
TEST_F(FileCommandsTest, SaveIntoAMissingFolderSaysTheFolderIsNotThere) {
    start("a.pro", "x<Esc>ФКнет/b.pro<Enter> <Esc><Home><C-k>b<End><C-k>k<C-k>sнет/c.pro<Enter> ");
    EXPECT_EQ(indexWith("Невозможно открыть файл"), -1);
    EXPECT_TRUE(shown("Нет такой директории: нет"));
    EXPECT_EQ(sound.log, "bell bell");
    EXPECT_EQ(env->editor.fileName, "A.PRO");
    EXPECT_EQ(filesHere(), std::set<std::string>{});
}

// Сменить Директорию opens on the current folder, goes where it is told (found as folders in
// names are), says where it is then, and keeps the text on its own file.
TEST_F(FileCommandsTest, ChangeDirectoryMovesAndKeepsTheTextsFile) {
    writeBytes("a.pro", "a(1).\r\n");
    std::filesystem::create_directory("Папка Б");
    const std::string here = std::filesystem::current_path().string();
    start("a.pro", "q<Esc>Ф<End><Enter>папка б<Enter> ");
    EXPECT_TRUE(shown("Директория : Введите имя новой директории"));
    EXPECT_TRUE(shown(here.substr(here.size() - 20)));  // the box opens on the current folder
    EXPECT_TRUE(shown(" Текущая директория: " + here + "/Папка Б "));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(here) / "Папка Б");
    EXPECT_EQ(env->editor.fileName, "../A.PRO");
    resume("<F2><Esc>Ф<End><Enter>нет<Enter> ");
    EXPECT_EQ(readBytes(here + "/a.pro"), "qa(1).\r\n");
    EXPECT_TRUE(shown("Нет такой директории: нет"));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(here) / "Папка Б");
    EXPECT_EQ(sound.log, "bell");
    // Esc, or Enter on the folder as it is, changes nothing.
    resume("<Esc>Ф<End><Enter><Esc><Esc>Ф<End><Enter><Enter>");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(here) / "Папка Б");
    EXPECT_EQ(env->editor.fileName, "../A.PRO");
}

// Another program (or a second environment) writes the file after it was loaded: F2 says so
// and asks; a file unchanged since the last save is written without a word.
TEST_F(FileCommandsTest, SaveOverAFileChangedOnTheDiskAsksFirst) {
    writeBytes("a.pro", "a(1).\r\n");
    start("a.pro", "x");
    writeBytes("a.pro", "other(1).\r\n");
    resume("<F2><Enter>");
    EXPECT_TRUE(shown("Файл A.PRO изменился на диске после загрузки или записи. Записать поверх ?"));
    EXPECT_EQ(readBytes("a.pro"), "other(1).\r\n");
    EXPECT_TRUE(env->editor.modified);
    resume("<F2>Д");
    EXPECT_EQ(readBytes("a.pro"), "xa(1).\r\n");
    seen.clear();
    resume("y<F2>");
    EXPECT_FALSE(shown("изменился на диске"));
    EXPECT_EQ(readBytes("a.pro"), "xya(1).\r\n");
    // A new text whose file another program made meanwhile: the question of any existing file.
    freshEnvironment();
    start("b2.pro", "z");
    writeBytes("B2.PRO", "made.\r\n");
    resume("<F2><Enter>");
    EXPECT_TRUE(shown("Файл B2.PRO существует. Стереть его ?"));
    EXPECT_EQ(readBytes("B2.PRO"), "made.\r\n");
}

}  // namespace
}  // namespace korventa::ide
