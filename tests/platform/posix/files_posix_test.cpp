// What only a POSIX file system has: symbolic links made by anyone, and FIFOs.
#include "platform/files.h"
#include "platform/read_regular_file_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qlm::platform {
namespace {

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
