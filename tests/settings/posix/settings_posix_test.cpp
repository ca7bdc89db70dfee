// What only a POSIX system gives a settings file: FIFOs, links anyone can make, and modes.
#include "settings/settings.h"
#include "settings/settings_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// read_settings() as a user whom file modes bind. Root reads any file whatever its mode, and
// CI runs as root: then the read runs in a child that has given root up for "nobody"
// (65534), who owns nothing in the test's folder, and sends its result back.
std::expected<std::string, SettingsError> read_settings_unprivileged() {
    if (::geteuid() != 0) return read_settings();
    int result[2];
    if (::pipe(result) != 0) return std::unexpected(SettingsError::not_found);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        const gid_t group = 65534;
        if (::setgroups(1, &group) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::geteuid() == 0) ::_exit(2);
        auto text = read_settings();
        std::string message = text ? "text " + *text : "error " + std::to_string(static_cast<int>(text.error()));
        bool written = ::write(result[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(result[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
    ::close(result[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged child could not read (status " << status << ")";
    if (message.starts_with("text ")) return message.substr(5);
    if (message.starts_with("error ")) return std::unexpected(static_cast<SettingsError>(std::stoi(message.substr(6))));
    ADD_FAILURE() << "the unprivileged child sent " << message;
    return std::unexpected(SettingsError::not_found);
}

TEST_F(SettingsFolder, AFileWithoutReadPermissionDoesNotFallBack) {
    write_settings("Ostwick", "appearance=2\n");
    write_settings("Quellmoor", "appearance=1\n");
    // The folders on the way stay open to "nobody", whatever the umask: only the file is shut.
    const auto open_folder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(root(), open_folder);
    fs::permissions(root() / "Quellmoor", open_folder);
    fs::permissions(root() / "Quellmoor" / "settings.txt", fs::perms::none);
    auto text = read_settings_unprivileged();
    ASSERT_FALSE(text.has_value()) << *text;
    EXPECT_EQ(text.error(), SettingsError::no_access);
}

}  // namespace
}  // namespace qlm::settings
