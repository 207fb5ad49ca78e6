/*
 * Checks how file names typed in CP866, in whatever case, are matched with the UTF-8 names of a
 * disk that tells case apart. The tests of letters and masks come first and touch no files; the
 * rest work in a scratch folder made anew for each test. There a test lays out files under their
 * UTF-8 names, passes the typed CP866 form to the code under test, and then looks at the disk
 * directly rather than through that code. Files that differ only in case exist side by side in
 * some tests, so the temporary folder must be on a case-sensitive file system. The current folder,
 * the file size limit and the signal handler belong to the whole process, so a test that changes
 * one puts it back for the tests after it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/Cp866.h"
#include "platform/FileNames.h"
#include "platform/Text.h"

namespace korventa::platform {
namespace {

namespace fs = std::filesystem;

// CP866 text from readable UTF-8 literals.
std::string cp(std::string_view utf8) { return utf8ToCp866(utf8); }

TEST(TextCase, CaseTableLetterByLetter) {
    struct Case { uint8_t lower, upper; };
    const Case letters[] = {
        {'a', 'A'}, {'m', 'M'}, {'z', 'Z'},
        {0xA0, 0x80} /* а А */, {0xAF, 0x8F} /* п П */,
        {0xE0, 0x90} /* р Р */, {0xEF, 0x9F} /* я Я */, {0xF1, 0xF0} /* ё Ё */,
    };
    for (const Case& c : letters) {
        EXPECT_EQ(upperCase(c.lower), c.upper) << int(c.lower);
        EXPECT_EQ(upperCase(c.upper), c.upper) << int(c.upper);
        EXPECT_EQ(lowerCase(c.upper), c.lower) << int(c.upper);
        EXPECT_EQ(lowerCase(c.lower), c.lower) << int(c.lower);
    }
    // Neighbours of the letter ranges, the box-drawing block between а-п and р-я, and the
    // Ukrainian and Belarusian letters after ё have no case here.
    const int caseless[] = {'@', '[', '`', '{', 0x7F, 0xB0, 0xDF, 0xF2, 0xF3, 0xF7, 0xFF, 0x00};
    for (int c : caseless) {
        EXPECT_EQ(upperCase(static_cast<uint8_t>(c)), c) << c;
        EXPECT_EQ(lowerCase(static_cast<uint8_t>(c)), c) << c;
    }
    // The samples above can't show a stray mapping elsewhere in the code page, so all 256 bytes
    // are counted. A byte counts when upperCase changes it, and lowerCase must lead back to it, so
    // no two small letters may share a capital.
    int changed = 0;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        uint8_t u = upperCase(static_cast<uint8_t>(c));
        if (u != c) {
            ++changed;
            EXPECT_EQ(lowerCase(u), c) << c;
        }
    }
    // 26 Latin letters and 33 Russian ones, ё included: 59 bytes in all.
    EXPECT_EQ(changed, 26 + 33);
}

TEST(TextCase, Strings) {
    EXPECT_EQ(upperCase(cp("Привет, ёлка! prog_1.pro")), cp("ПРИВЕТ, ЁЛКА! PROG_1.PRO"));
    EXPECT_EQ(lowerCase(cp("ДОБ Яр Ёж ZZ")), cp("доб яр ёж zz"));
    EXPECT_TRUE(equalsIgnoringCase(cp("ДоБ.pro"), cp("доб.PRO")));
    // A common beginning is not enough: the lengths must agree too.
    EXPECT_FALSE(equalsIgnoringCase(cp("доб"), cp("доба")));
    // These two letters are in CP866 but have no case in this table, so they stay different names.
    EXPECT_FALSE(equalsIgnoringCase(cp("є"), cp("Є")));
}

// A mask and a name are each split at the last dot and the halves compared apart. With "*.PRO",
// "my.prog.pro" gives "my.prog" and "pro" and matches, while "prog.pro.bak" has the extension
// "bak" and does not. "*.*" still takes "README", whose extension is empty. The letters е and ё
// count as different.
TEST(FileMask, DosMasksIgnoringCase) {
    struct Case { const char* mask; const char* name; bool match; };
    const Case cases[] = {
        {"*.PRO", "prog.pro", true},
        {"*.PRO", "Prog.Pro", true},
        {"*.pro", "ПРОГА.PRO", true},
        {"*.PRO", "prog.pas", false},
        {"*.PRO", "prog.pro.bak", false},
        {"*.PRO", "my.prog.pro", true},   // the extension is what follows the last dot
        {"*", "README", true},
        {"*", "prog.pro", false},          // no dot in the mask: no extension in the name
        {"*.*", "README", true},
        {"*.*", "prog.pro", true},
        {"*.", "README", true},
        {"*.", "prog.pro", false},
        {"п?ог.*", "ПРОГ.txt", true},
        {"PROG????.PRO", "prog.pro", true},  // trailing ? may match nothing
        {"A?B", "AB", false},                // but not in the middle
        {"?.PRO", "ab.pro", false},
        {"*O*.PRO", "foo.pro", true},
        {"*A*B", "aXbYa", false},
        {"*.P*", "x.pas", true},
        {"ё*.pro", "Ёлка.PRO", true},
        {"е*.pro", "Ёлка.PRO", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesFileMask(cp(c.mask), cp(c.name)), c.match) << c.mask << " " << c.name;
    EXPECT_TRUE(hasWildcard("*.PRO"));
    EXPECT_TRUE(hasWildcard("PROG?.PRO"));
    EXPECT_FALSE(hasWildcard("PROG.PRO"));
}

class FileNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "korventa-names-XXXXXX").string();
        // mkdtemp writes the unique ending over the X's in place, so the template has to be a
        // string that can be changed.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // Errors are collected here instead of thrown, so a cleanup that fails does not end the
        // test program with an exception.
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // The CP866 name a user would type for `utf8` inside the test directory.
    std::string name(std::string_view utf8) const { return cp(dir_ + "/" + std::string(utf8)); }
    // The UTF-8 path on disk.
    std::string disk(std::string_view utf8) const { return dir_ + "/" + std::string(utf8); }

    // Creates the folders on the way as well; a file already there is overwritten.
    void make(std::string_view utf8, const std::string& content = "x") const {
        fs::create_directories(fs::path(disk(utf8)).parent_path());
        std::ofstream(disk(utf8), std::ios::binary) << content;
    }
    // A file that is missing or can't be opened reads as an empty string.
    std::string read(std::string_view utf8) const {
        std::ifstream in(disk(utf8), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The names in a directory of the test directory, UTF-8.
    std::set<std::string> entries(std::string_view sub = "") const {
        // A set, because the order of a directory listing is not defined. It holds whatever is in
        // the folder, so comparing it whole also reveals a temporary file left behind.
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(sub.empty() ? dir_ : disk(sub)))
            out.insert(e.path().filename().string());
        return out;
    }

    std::string dir_;
};

TEST_F(FileNamesTest, FindsAFileWhateverCaseIsTyped) {
    make("prog.pro");
    make("ПРОГА.pro");
    make("Смесь.Pro");
    make("sub/Папка/data.pro");
    struct Case { const char* typed; const char* onDisk; };
    const Case cases[] = {
        {"prog.pro", "prog.pro"},
        {"PROG.PRO", "prog.pro"},
        {"Prog.Pro", "prog.pro"},
        {"прога.pro", "ПРОГА.pro"},
        {"ПРОГА.PRO", "ПРОГА.pro"},
        {"смесь.pro", "Смесь.Pro"},
        {"СМЕСЬ.PRO", "Смесь.Pro"},
        {"SUB/ПАПКА/DATA.PRO", "sub/Папка/data.pro"},  // directories on the way too
    };
    for (const Case& c : cases) {
        ResolvedName r = resolveFileName(name(c.typed));
        EXPECT_TRUE(r.exists) << c.typed;
        // The path that comes back is UTF-8 in the spelling of the disk, not as typed.
        EXPECT_EQ(r.path, disk(c.onDisk)) << c.typed;
    }
}

TEST_F(FileNamesTest, FilesDifferingOnlyInCase) {
    make("two.pro");
    make("TWO.PRO");
    make("Two.pro");
    // The exact spelling wins; otherwise the upper-cased one.
    EXPECT_EQ(resolveFileName(name("two.pro")).path, disk("two.pro"));
    EXPECT_EQ(resolveFileName(name("Two.pro")).path, disk("Two.pro"));
    // No file is spelled "tWO.pRO" and three match it without case, so the upper-cased name
    // decides.
    EXPECT_EQ(resolveFileName(name("tWO.pRO")).path, disk("TWO.PRO"));

    // Without an upper-cased spelling: the first in directory order.
    make("ab.pro");
    make("Ab.pro");
    // The order is up to the file system, so the test reads it for itself. Nothing is created
    // between this and the call, so both see the same order.
    std::string first;
    for (const auto& e : fs::directory_iterator(dir_)) {
        std::string n = e.path().filename().string();
        if (n == "ab.pro" || n == "Ab.pro") { first = n; break; }
    }
    EXPECT_EQ(resolveFileName(name("AB.PRO")).path, disk(first));
}

TEST_F(FileNamesTest, ADirectoryIsNotTheFile) {
    fs::create_directory(disk("prog.pro"));
    make("PROG.PRO");
    // The exact spelling belongs to a folder here, so the search has to go on to the file in
    // capitals.
    EXPECT_EQ(resolveFileName(name("prog.pro")).path, disk("PROG.PRO"));
    fs::create_directory(disk("only.pro"));
    EXPECT_FALSE(resolveFileName(name("ONLY.PRO")).exists);
    // With only a folder of that name, saving is refused.
    EXPECT_EQ(saveFile(name("only.pro"), "text"), WriteStatus::CannotCreate);
}

TEST_F(FileNamesTest, ANewFileKeepsItsTypedCase) {
    ResolvedName r = resolveFileName(name("Новый.pro"));
    EXPECT_FALSE(r.exists);
    EXPECT_EQ(r.path, disk("Новый.pro"));
    ASSERT_EQ(saveFile(name("Новый.pro"), "a.\r\n"), WriteStatus::Ok);
    EXPECT_EQ(entries(), std::set<std::string>{"Новый.pro"});
    EXPECT_EQ(read("Новый.pro"), "a.\r\n");
}

TEST_F(FileNamesTest, SavingUnderAnotherCaseRewritesTheOneFile) {
    make("prog.pro", "old text");
    // 0640 differs from the 0644 that a new file commonly gets, so permissions that were not
    // carried over to the new file would show.
    fs::permissions(disk("prog.pro"), fs::perms(0640));
    ASSERT_EQ(saveFile(name("PROG.PRO"), "new text"), WriteStatus::Ok);
    // One file, the user's, with the new text and its permissions; no temporary left behind.
    EXPECT_EQ(entries(), std::set<std::string>{"prog.pro"});
    EXPECT_EQ(read("prog.pro"), "new text");
    EXPECT_EQ(fs::status(disk("prog.pro")).permissions() & fs::perms::all, fs::perms(0640));
}

TEST_F(FileNamesTest, SavingThroughALinkReplacesItsTarget) {
    make("real.pro", "old");
    fs::create_symlink("real.pro", disk("link.pro"));
    ASSERT_EQ(saveFile(name("LINK.PRO"), "new"), WriteStatus::Ok);
    // symlink_status looks at the link itself; status would follow it and report a regular file. A
    // rename onto the link's own name would have put a plain file in its place.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(disk("link.pro"))));
    EXPECT_EQ(read("real.pro"), "new");
    EXPECT_EQ(entries(), (std::set<std::string>{"link.pro", "real.pro"}));
}

TEST_F(FileNamesTest, AFailedWriteLeavesTheOldFileIntact) {
    make("prog.pro", "old text");
    // A file size limit makes the write of the new text fail part way.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that saveFile can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered: a process without privileges could not raise the hard one
    // again. Of the 1000 bytes below, 4 fit.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    WriteStatus status = saveFile(name("PROG.PRO"), std::string(1000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(status, WriteStatus::WriteError);
    EXPECT_EQ(read("prog.pro"), "old text");
    EXPECT_EQ(entries(), std::set<std::string>{"prog.pro"});
}

TEST_F(FileNamesTest, FilesThatCannotBeWritten) {
    // Saving does not create the missing folder.
    EXPECT_EQ(saveFile(name("missing/new.pro"), "x"), WriteStatus::CannotCreate);
    EXPECT_EQ(saveFile("", "x"), WriteStatus::CannotCreate);
    // The two cases above hold for the superuser too, so they come before the skip.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    make("ro.pro", "kept");
    fs::permissions(disk("ro.pro"), fs::perms(0444));
    // Replacing a file by rename asks for write permission on the folder, not on the file, so a
    // read-only file is refused only if its own mode is looked at.
    EXPECT_EQ(saveFile(name("RO.PRO"), "x"), WriteStatus::CannotCreate);
    EXPECT_EQ(read("ro.pro"), "kept");
    make("locked/prog.pro", "kept");
    fs::permissions(disk("locked"), fs::perms(0555));
    // The file itself may be written here, but its folder takes no new entries.
    EXPECT_EQ(saveFile(name("locked/prog.pro"), "x"), WriteStatus::CannotCreate);
    EXPECT_EQ(read("locked/prog.pro"), "kept");
}

TEST_F(FileNamesTest, WildcardListShowsNamesAsOnDisk) {
    make("prog.pro");
    make("DATA.PRO");
    make("Мой.Pro");
    make("notes.txt");
    make("café.pro");  // é is no CP866 letter
    fs::create_directory(disk("dir.pro"));
    make("Sub/inner.pro");

    std::vector<std::string> listed = listMatchingFiles(name("*.PRO"));
    std::set<std::string> got(listed.begin(), listed.end());
    // The set would hide a name listed twice, so the sizes are compared first.
    EXPECT_EQ(listed.size(), got.size());
    EXPECT_EQ(got, (std::set<std::string>{"prog.pro", "DATA.PRO", cp("Мой.Pro"), "caf?.pro"}));
    // A listed name finds its file again, even with a character CP866 lacks.
    EXPECT_EQ(resolveFileName(name("CAF?.PRO")).path, disk("café.pro"));

    // Listed names come without their folder, and the folder is found whatever its case.
    EXPECT_EQ(listMatchingFiles(name("SUB/*.pro")), std::vector<std::string>{"inner.pro"});
    EXPECT_EQ(listMatchingFiles(name("м*.*")), std::vector<std::string>{cp("Мой.Pro")});
    EXPECT_TRUE(listMatchingFiles(name("*.PAS")).empty());
    // A folder that does not exist gives an empty list, just as one without matches does.
    EXPECT_TRUE(listMatchingFiles(name("nowhere/*.PRO")).empty());
}


// The answer is the whole folder part as it was typed, not its first missing piece: for
// "папка/нет/глубже/x.pro" it is "папка/нет/глубже", although "папка/нет" is missing already. An
// empty answer means the folder is there.
TEST_F(FileNamesTest, MissingDirectoryNamesTheFolderThatIsNotThere) {
    make("Папка/Мои Программы/a.pro");
    struct Case { const char* typed; const char* missing; };
    const Case cases[] = {
        {"x.pro", ""},                              // no directory part: the current one
        {"папка/мои программы/new.pro", ""},        // found whatever the case, blanks and all
        {"ПАПКА/x.pro", ""},
        {"нет/x.pro", "нет"},
        {"папка/нет/глубже/x.pro", "папка/нет/глубже"},
        {"папка/мои программы/a.pro/x.pro", "папка/мои программы/a.pro"},  // a file is no folder
    };
    for (const Case& c : cases) {
        const std::string got = missingDirectory(name(c.typed));
        // The empty case is kept apart because name("") would give the test directory with a
        // slash, not an empty string.
        EXPECT_EQ(got, *c.missing ? name(c.missing) : std::string()) << c.typed;
    }
    // The folder part here is the root itself, which is not the same as having none.
    EXPECT_EQ(missingDirectory("/x.pro"), "");
}

TEST_F(FileNamesTest, ChangeDirectoryFindsTheFolderAsFileNamesDo) {
    make("Мои Программы/a.pro");
    const fs::path before = fs::current_path();
    EXPECT_EQ(changeDirectory(name("нет такой")), ChangeDirStatus::Missing);
    EXPECT_EQ(changeDirectory(name("Мои Программы/a.pro")), ChangeDirStatus::Missing);
    // Neither failed change has moved the process.
    EXPECT_EQ(fs::current_path(), before);
    ASSERT_EQ(changeDirectory(name("МОИ ПРОГРАММЫ")), ChangeDirStatus::Ok);
    EXPECT_EQ(fs::current_path(), fs::path(disk("Мои Программы")));
    // The name comes back in CP866 with the spelling of the disk, not the capitals typed.
    EXPECT_EQ(currentDirectory(), name("Мои Программы"));
    EXPECT_EQ(changeDirectory(".."), ChangeDirStatus::Ok);
    EXPECT_EQ(fs::current_path(), fs::path(dir_));
    fs::current_path(before);
}

TEST_F(FileNamesTest, AStampTellsAFileWrittenSince) {
    make("p.pro", "one");
    const FileStamp first = stampOf(disk("p.pro"));
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(stampOf(disk("p.pro")), first);
    // Written in place with the same size (a new time), or saved anew by rename (a new inode).
    struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    // The access time is left alone and the modification time set to one second after the epoch,
    // which the file just made can't have had.
    ASSERT_EQ(::utimensat(AT_FDCWD, disk("p.pro").c_str(), times, 0), 0);
    EXPECT_NE(stampOf(disk("p.pro")), first);
    const FileStamp second = stampOf(disk("p.pro"));
    // The text is the same again, so neither size nor content could tell this save from the file
    // before it.
    ASSERT_EQ(saveFile(name("p.pro"), "one"), WriteStatus::Ok);
    EXPECT_NE(stampOf(disk("p.pro")), second);
    EXPECT_FALSE(stampOf(disk("none.pro")).exists);
}

}  // namespace
}  // namespace korventa::platform
