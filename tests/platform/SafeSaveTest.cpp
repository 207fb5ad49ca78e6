// Saving over files that a rename would change into another file: a file with several hard
// links keeps them all, a file of another owner keeps its owner, and no copy is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

}  // namespace
}  // namespace korventa::platform
