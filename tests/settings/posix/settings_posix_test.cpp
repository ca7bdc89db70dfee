// What only a POSIX system gives a settings file: FIFOs, links anyone can make, and modes.
#include "settings/settings.h"
#include "settings/settings_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qlm::settings {

// Found by argument-dependent lookup through SettingsError, so failures show text or error.
void PrintTo(const std::expected<std::string, SettingsError>& result, std::ostream* out);

namespace {

namespace fs = std::filesystem;
using qlm::testing::SettingsFolder;

TEST_F(SettingsFolder, AFifoAsTheCurrentFileDoesNotFallBack) {
    write_settings("Ostwick", "appearance=2\n");
    const fs::path current = root() / "Quellmoor" / "settings.txt";
    fs::create_directories(current.parent_path());
    ASSERT_EQ(::mkfifo(current.c_str(), 0600), 0);
    auto text = read_settings();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), SettingsError::not_regular_file);
}

TEST_F(SettingsFolder, ALinkedSettingsFileIsFollowedToItsTarget) {
    write_settings("Ostwick", "appearance=2\n");
    const fs::path current = root() / "Quellmoor" / "settings.txt";
    fs::create_directories(current.parent_path());
    const fs::path elsewhere = root() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "real.txt") << "appearance=3\n";
    fs::create_symlink(elsewhere / "real.txt", elsewhere / "hop");
    ASSERT_EQ(::mkfifo((elsewhere / "fifo").c_str(), 0600), 0);

    struct LinkCase {
        const char* name;
        fs::path target;  // what settings.txt links to, as written into the link
        std::expected<std::string, SettingsError> result;
    };
    const LinkCase cases[] = {
        {.name = "a valid file", .target = elsewhere / "real.txt", .result = "appearance=3\n"},
        {.name = "a relative target", .target = "../elsewhere/real.txt", .result = "appearance=3\n"},
        {.name = "another link", .target = elsewhere / "hop", .result = "appearance=3\n"},
        {.name = "nothing (the legacy file is read)", .target = elsewhere / "gone.txt", .result = "appearance=2\n"},
        {.name = "a fifo", .target = elsewhere / "fifo", .result = std::unexpected(SettingsError::not_regular_file)},
        {.name = "a folder", .target = elsewhere, .result = std::unexpected(SettingsError::not_regular_file)},
        {.name = "itself", .target = current, .result = std::unexpected(SettingsError::not_regular_file)},
    };
    for (const auto& c : cases) {
        fs::remove(current);
        fs::create_symlink(c.target, current);
        EXPECT_EQ(read_settings(), c.result) << c.name;
    }
}

TEST_F(SettingsFolder, AFileWithoutReadPermissionDoesNotFallBack) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
    write_settings("Ostwick", "appearance=2\n");
    write_settings("Quellmoor", "appearance=1\n");
    fs::permissions(root() / "Quellmoor" / "settings.txt", fs::perms::none);
    auto text = read_settings();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), SettingsError::no_access);
}

}  // namespace
}  // namespace qlm::settings
