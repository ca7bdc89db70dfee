// Bounded reads of regular files, on real files in a temporary folder.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

class ReadRegularFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qlm-platform-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }

    fs::path dir_;
};

TEST_F(ReadRegularFile, SizeAgainstTheLimit) {
    struct Case { const char* name; std::size_t size, limit; bool read; };
    constexpr Case cases[] = {
        {"empty", 0, 10, true},        {"empty, no room", 0, 0, true}, {"under", 9, 10, true},
        {"exactly the limit", 10, 10, true}, {"one over", 11, 10, false},
    };
    for (const auto& c : cases) {
        std::string bytes(c.size, 'q');
        auto path = write(c.name, bytes);
        auto content = read_regular_file(path, c.limit);
        ASSERT_EQ(content.has_value(), c.read) << c.name;
        if (content) {
            EXPECT_EQ(*content, bytes) << c.name;
        }
        else EXPECT_EQ(content.error(), std::errc::file_too_large) << c.name;
    }
}

TEST_F(ReadRegularFile, SmallFileUnderALargeLimitTakesItsOwnSize) {
    // The launcher reads its own few-megabyte file with the 128 MiB artifact limit.
    auto content = read_regular_file(write("launcher", std::string(4096, 'L')), 134217728);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->size(), 4096u);
    EXPECT_LT(content->capacity(), 65536u);
}

TEST_F(ReadRegularFile, OnlyRegularFilesAreRead) {
    auto target = write("target", "text");
    fs::create_symlink(target, dir_ / "link");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    for (const char* name : {"link", "fifo"}) EXPECT_FALSE(read_regular_file(dir_ / name, 100)) << name;
    EXPECT_FALSE(read_regular_file(dir_, 100));
    auto missing = read_regular_file(dir_ / "missing", 100);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

TEST_F(ReadRegularFile, AFollowedLinkIsReadAsItsTarget) {
    auto target = write("target", "text");
    fs::create_symlink(target, dir_ / "link");
    fs::create_symlink(dir_ / "missing", dir_ / "dangling");
    fs::create_symlink(dir_, dir_ / "to-folder");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "fifo", dir_ / "to-fifo");

    EXPECT_EQ(read_regular_file(dir_ / "link", 100, FinalLink::follow), "text");
    EXPECT_EQ(read_regular_file(dir_ / "link", 100).error(), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(read_regular_file(dir_ / "dangling", 100, FinalLink::follow).error(), std::errc::no_such_file_or_directory);
    // A FIFO at the end of the link opens without a writer and is refused, not waited on.
    for (const char* name : {"to-folder", "to-fifo"})
        EXPECT_EQ(read_regular_file(dir_ / name, 100, FinalLink::follow).error(), std::errc::invalid_argument) << name;
}

}  // namespace
}  // namespace qlm::platform
