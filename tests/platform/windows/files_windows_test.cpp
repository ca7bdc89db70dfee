// What a Windows file system has in place of FIFOs and symbolic links made by anyone:
// device names, and reparse points.
#include "platform/files.h"
#include "platform/read_regular_file_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace qlm::platform {
namespace {

TEST_F(ReadRegularFile, FoldersAndDevicesAreRefusedByKindWhicheverWayLinksGo) {
    for (auto final_link : {FinalLink::refuse, FinalLink::follow}) {
        EXPECT_EQ(read_regular_file(dir_, 100, final_link).error(), std::errc::invalid_argument) << "a folder";
        // A device name is one in every folder.
        EXPECT_EQ(read_regular_file(dir_ / "NUL", 100, final_link).error(), std::errc::invalid_argument) << "NUL";
    }
    auto missing = read_regular_file(dir_ / "missing", 100);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(lstat_file(dir_)->kind, FileKind::Directory);
    EXPECT_EQ(stat_file(dir_ / "NUL")->kind, FileKind::Other);
}

// A symbolic link to a file "target" holding "text", made as an unprivileged user can.
class SymbolicLink : public ReadRegularFile {
protected:
    void SetUp() override {
        ReadRegularFile::SetUp();
        auto target = write("target", "text");
        if (!CreateSymbolicLinkW(link().c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
            !(GetFileAttributesW(link().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT))
            GTEST_SKIP() << "this system makes no symbolic links for an unprivileged user (Windows without developer mode)";
    }
    std::filesystem::path link() const { return dir_ / "link"; }
};

TEST_F(SymbolicLink, IsRefusedWhereTrustReadsAndSeenAsALink) {
    // What trust reads (stored manifests, the player's launcher file) never reads through it.
    auto refused = read_regular_file(link(), 100);
    ASSERT_FALSE(refused) << "read through the link: " << *refused;
    EXPECT_EQ(lstat_file(link())->kind, FileKind::Symlink);
    // Windows opens the link itself and refuses it by its tag; Wine 8 opens no handle on the
    // link for reading at all (not found), which refuses it too.
    HANDLE itself =
        CreateFileW(link().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (itself != INVALID_HANDLE_VALUE) {
        CloseHandle(itself);
        EXPECT_EQ(refused.error(), std::errc::too_many_symbolic_link_levels);
    }
}

TEST_F(SymbolicLink, IsFollowedToItsTargetWhenAsked) {
    HANDLE through = CreateFileW(link().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (through == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "Wine 8 makes symbolic links that CreateFileW cannot open through, so following one (the "
                        "settings file's way) is the system's alone; the Linux pass follows links, and the refusal "
                        "runs here in SymbolicLink.IsRefusedWhereTrustReadsAndSeenAsALink";
    CloseHandle(through);
    EXPECT_EQ(read_regular_file(link(), 100, FinalLink::follow), "text");
    EXPECT_EQ(stat_file(link())->kind, FileKind::Regular);
}

TEST_F(ReadRegularFile, CreateNewRefusesAnyExistingName) {
    auto existing = write("existing", "keep");
    auto again = File::create_new(existing, 0644);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), std::errc::file_exists);
    EXPECT_EQ(read_regular_file(existing, 100), "keep");
    auto folder = File::create_new(dir_, 0644);
    EXPECT_FALSE(folder);
}

TEST_F(ReadRegularFile, ResizeCutsAndExtendsAndWritesGoOnAtTheEnd) {
    auto file = File::open_or_create(dir_ / "part", 0644);
    ASSERT_TRUE(file);
    const std::string bytes = "0123456789";
    ASSERT_TRUE(file->write_all(std::as_bytes(std::span(bytes))));
    ASSERT_TRUE(file->resize(4));
    ASSERT_TRUE(file->write_all(std::as_bytes(std::span(std::string_view("ab")))));
    ASSERT_TRUE(file->sync());
    EXPECT_EQ(read_regular_file(dir_ / "part", 100), "0123ab");
    ASSERT_TRUE(file->resize(8));
    EXPECT_EQ(read_regular_file(dir_ / "part", 100), std::string("0123ab\0\0", 8));
    EXPECT_EQ(file->info()->size, 8u);
}

}  // namespace
}  // namespace qlm::platform
