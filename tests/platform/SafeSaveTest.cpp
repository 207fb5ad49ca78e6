// Saving over files that a rename would change into another file: a file with several hard
// links keeps them all, a file of another owner keeps its owner, and no copy is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/FileNames.h"

namespace korventa::platform {
namespace {

namespace fs = std::filesystem;

class SafeSaveTest : public ::testing::Test {
protected:
    SafeSaveTest() {
        char pattern[] = "/tmp/korventa-save-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    ~SafeSaveTest() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void make(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ostringstream s;
        s << std::ifstream(path(name), std::ios::binary).rdbuf();
        return s.str();
    }
    size_t entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    fs::path dir_;
};

TEST_F(SafeSaveTest, HardLinkedFileIsOverwrittenInPlace) {
    make("prog.pro", "old");
    fs::create_hard_link(path("prog.pro"), path("other.pro"));
    EXPECT_EQ(writeFileSafely(path("prog.pro"), "new text"), WriteStatus::Ok);
    EXPECT_EQ(read("prog.pro"), "new text");
    EXPECT_EQ(read("other.pro"), "new text");  // still one file under two names
    EXPECT_EQ(fs::hard_link_count(path("prog.pro")), 2u);
    EXPECT_EQ(entries(), 2u);  // the copy of the old text is gone
}

TEST_F(SafeSaveTest, FileOfAnotherOwnerKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file away";
    make("prog.pro", "old");
    ASSERT_EQ(::chown(path("prog.pro").c_str(), 1, 1), 0);
    EXPECT_EQ(writeFileSafely(path("prog.pro"), "new"), WriteStatus::Ok);
    struct stat st;
    ASSERT_EQ(::stat(path("prog.pro").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1u);
    EXPECT_EQ(read("prog.pro"), "new");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeSaveTest, WhatIsNoRegularFileIsRefusedAndLeftAsItIs) {
    // A FIFO, by its own name and through a second hard link (which would be written in place):
    // no save waits for a reader, and none puts a file where it stood.
    ASSERT_EQ(::mkfifo(path("pipe.pro").c_str(), 0600), 0);
    ASSERT_EQ(::link(path("pipe.pro").c_str(), path("second.pro").c_str()), 0);
    std::vector<std::string> names{"pipe.pro", "second.pro"};
    // A character device, where the machine lets one be made.
    if (::mknod(path("dev.pro").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) names.push_back("dev.pro");
    else std::printf("no device node could be made here (%s): only the FIFO is tried\n", std::strerror(errno));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(writeFileSafely(path(name), "new text"), WriteStatus::CannotCreate);
        struct stat st;
        ASSERT_EQ(::lstat(path(name).c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
    }
    EXPECT_EQ(entries(), names.size());  // no copy or temporary file left
    // The program's output files are opened the same way, without waiting.
    bool special = false;
    EXPECT_EQ(openForWriting(path("second.pro"), OpenWrite::Replace, &special), nullptr);
    EXPECT_TRUE(special);
}

TEST_F(SafeSaveTest, TheOutputOpenerAppendsButNeverThroughALink) {
    make("victim", "mine\n");
    fs::create_symlink(path("victim"), path("LST.TXT"));
    EXPECT_EQ(openForWriting(path("LST.TXT"), OpenWrite::AppendNoFollow), nullptr);
    EXPECT_EQ(read("victim"), "mine\n");
    std::FILE* f = openForWriting(path("own.txt"), OpenWrite::AppendNoFollow);
    ASSERT_NE(f, nullptr);
    std::fputs("one\n", f);
    std::fclose(f);
    f = openForWriting(path("own.txt"), OpenWrite::AppendNoFollow);
    ASSERT_NE(f, nullptr);
    std::fputs("two\n", f);
    std::fclose(f);
    EXPECT_EQ(read("own.txt"), "one\ntwo\n");
    f = openForWriting(path("own.txt"), OpenWrite::Replace);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(read("own.txt"), "");
}

}  // namespace
}  // namespace korventa::platform
