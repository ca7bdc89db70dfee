/*
 * Covers how a launcher replaces the player's own copy of itself and how it hands over to a newer
 * installed one. The SelfUpdate tests put a file in the player's folder, call
 * install_launcher_copy or the lower-level replace_launcher_file, and compare the file, the folder
 * and the recorded shell notifications. A replacement needs a signed manifest in the install
 * folder that names the old file's digest, which SetUp provides. The HandOff tests install a small
 * program as the launcher and judge the result by what it prints.
 */
#include "updates/pipeline_fixture.h"
#include "platform/env.h"
#include "platform/shell_notify.h"
#include "support/environment.h"
#include "support/system.h"
#include "support/waiting.h"
#include "updates/self_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace qlm::updates {
namespace {

using namespace pipeline_test;

// The player's folder holds an old launcher; the install folder holds the new one and the
// manifest that vouches for the old one (launcher build 15), so the old file is recognised.
class SelfUpdate : public IsolatedInstall {
protected:
    void SetUp() override {
        IsolatedInstall::SetUp();
        fs::create_directories(player());
        // These three files outside both folders are the sources from which the signed manifests
        // take their digests and sizes.
        write_file(root.path() / "old.bin", old_bytes, FileMode::Executable);
        write_file(root.path() / "new.bin", new_bytes, FileMode::Executable);
        write_file(root.path() / "game.bin", "game");
        write_file(install / "3.json", signed_envelope(root.path() / "game.bin", root.path() / "old.bin", 3, 15));
        // install_launcher_copy gets its new content from here, so the name has to be the digest
        // in `launcher`. UnreadableInstalledCopyAsksForPermissions removes this file to make that
        // step fail.
        write_file(install / (launcher.sha256 + ".exe"), new_bytes, FileMode::Executable);
        // The hint carries the earlier name even in tests where only the current name exists. It
        // serves to find the folder, and the file it names need not be there.
        test::set_env("QLM_LAUNCHER_PATH", (player() / "Brindle Launcher.exe").string());
        platform::set_shell_observer([this](const platform::ShellNotification& n) { notes.push_back(n); });
    }
    void TearDown() override {
        // The observer holds a pointer to this fixture, so it has to be cleared before the fixture
        // is destroyed.
        platform::set_shell_observer({});
        IsolatedInstall::TearDown();
    }
    fs::path player() const { return root.path() / "player"; }
    std::vector<std::string> entries(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string old_bytes = "#!/bin/sh\necho old launcher\n";
    std::string new_bytes = "#!/bin/sh\necho new launcher\n";
    // Members are initialised in the order of their declaration, so new_bytes has to stay above
    // this line.
    Artifact launcher = artifact_of(new_bytes);
    std::vector<platform::ShellNotification> notes;
};

// The old file is first renamed and then replaced, and the notifications must tell that story in
// the same order. The folder listing also shows that no temporary file stays behind.
TEST_F(SelfUpdate, EarlierNameIsRenamedAndReplaced) {
    write_file(player() / "Brindle Launcher.exe", old_bytes, FileMode::Executable);
    auto result = install_launcher_copy(install, launcher);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, player() / "Quellmoor Launcher.exe");
    EXPECT_EQ(read_text(*result), new_bytes);
    EXPECT_EQ(entries(player()), std::vector<std::string>{"Quellmoor Launcher.exe"});
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].change, platform::ShellChange::Renamed);
    EXPECT_EQ(notes[0].path, player() / "Brindle Launcher.exe");
    EXPECT_EQ(notes[0].new_path, player() / "Quellmoor Launcher.exe");
    EXPECT_EQ(notes[1].change, platform::ShellChange::Updated);
    EXPECT_EQ(notes[1].path, player() / "Quellmoor Launcher.exe");
}

// With a file under the current name there is nothing to rename, so a single Updated notification
// is expected and the earlier-named file keeps its content.
TEST_F(SelfUpdate, BothNamesPresentReplacesTheCurrentOneOnly) {
    write_file(player() / "Brindle Launcher.exe", "something else");
    write_file(player() / "Quellmoor Launcher.exe", old_bytes, FileMode::Executable);
    auto result = install_launcher_copy(install, launcher);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(read_text(player() / "Quellmoor Launcher.exe"), new_bytes);
    EXPECT_EQ(read_text(player() / "Brindle Launcher.exe"), "something else");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].change, platform::ShellChange::Updated);
}

// No manifest names this content, so the file may belong to someone else. It must survive
// unchanged, with no temporary file beside it and no notification.
TEST_F(SelfUpdate, UnrecognisedFileIsLeftAlone) {
    write_file(player() / "Quellmoor Launcher.exe", "a launcher nobody signed", FileMode::Executable);
    auto result = install_launcher_copy(install, launcher);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Couldn't update the shortcut. Check folder permissions.");
    EXPECT_EQ(read_text(player() / "Quellmoor Launcher.exe"), "a launcher nobody signed");
    EXPECT_EQ(entries(player()), std::vector<std::string>{"Quellmoor Launcher.exe"});
    EXPECT_TRUE(notes.empty());
}

TEST_F(SelfUpdate, SymbolicLinkIsNeverTouched) {
    if (test::ON_WINDOWS)
        GTEST_SKIP() << "mingw-w64's std::filesystem makes no symbolic links (ENOSYS), nor sees one; the player's "
                        "file is judged by lstat_file and read_regular_file, whose answers for a link (a link; "
                        "refused) run under Wine in SymbolicLink.IsRefusedWhereTrustReadsAndSeenAsALink";
    // The link leads to content that a manifest does recognise, so the refusal has to come from
    // the link itself. Both the link and the file behind it must stay as they are.
    write_file(root.path() / "elsewhere.exe", old_bytes, FileMode::Executable);
    fs::create_symlink(root.path() / "elsewhere.exe", player() / "Quellmoor Launcher.exe");
    EXPECT_FALSE(install_launcher_copy(install, launcher));
    EXPECT_TRUE(fs::is_symlink(player() / "Quellmoor Launcher.exe"));
    EXPECT_EQ(read_text(root.path() / "elsewhere.exe"), old_bytes);
}

TEST_F(SelfUpdate, FileThatAlreadyMatchesIsNotRewritten) {
    write_file(player() / "Quellmoor Launcher.exe", new_bytes, FileMode::Executable);
    // Recognised through a manifest naming the new build too.
    write_file(install / "4.json", signed_envelope(root.path() / "game.bin", root.path() / "new.bin", 4, 16));
    // Whole seconds: Wine keeps no finer file times.
    const fs::file_time_type before =
        std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(1));
    // An hour-old time tells a file left alone from one rewritten with the same bytes, which a
    // comparison of content couldn't.
    fs::last_write_time(player() / "Quellmoor Launcher.exe", before);
    auto result = install_launcher_copy(install, launcher);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(fs::last_write_time(player() / "Quellmoor Launcher.exe"), before);
    EXPECT_TRUE(notes.empty());
}

TEST_F(SelfUpdate, RelativeOrForeignHintGivesNoFolderButTheWorkingDirectoryIsTried) {
    write_file(player() / "Brindle Launcher.exe", old_bytes, FileMode::Executable);
    write_file(work() / "Quellmoor Launcher.exe", old_bytes, FileMode::Executable);
    // The first hint is relative, and the second is absolute but ends in a file name that isn't
    // one of the launcher's. With either, the copy in the working directory is updated and the
    // equally recognisable one in the player's folder is not.
    for (const char* hint : {"player/Brindle Launcher.exe", "/somewhere/Other Launcher.exe"}) {
        test::set_env("QLM_LAUNCHER_PATH", hint);
        auto result = install_launcher_copy(install, launcher);
        ASSERT_TRUE(result) << hint;
        EXPECT_EQ(*result, work() / "Quellmoor Launcher.exe") << hint;
        EXPECT_EQ(read_text(player() / "Brindle Launcher.exe"), old_bytes) << hint;
        // Puts the old content back, so that the second hint again starts from a file that needs
        // replacing.
        write_file(work() / "Quellmoor Launcher.exe", old_bytes, FileMode::Executable);
    }
}

TEST_F(SelfUpdate, UnreadableInstalledCopyAsksForPermissions) {
    fs::remove(install / (launcher.sha256 + ".exe"));
    // The player's file is present and recognised, so the missing source is what fails, and it
    // gives a different message from a failed replacement.
    write_file(player() / "Brindle Launcher.exe", old_bytes, FileMode::Executable);
    auto result = install_launcher_copy(install, launcher);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Check permissions and free space.");
}

TEST_F(SelfUpdate, TargetThatCannotBeReplacedGivesUpAfterFiftyAttempts) {
    // A folder under the target name makes every rename onto it fail, like a locked file.
    fs::path target = player() / "Quellmoor Launcher.exe";
    // The child folder keeps the target from being empty, so it can't simply give way to the
    // renamed file.
    fs::create_directories(target / "busy");
    fs::path temporary = player() / ".quellmoor-launcher-test.tmp";
    // The caller creates the temporary file and hands over both its path and the open file, which
    // is moved into replace_launcher_file.
    auto file = platform::File::create_new(temporary, 0755);
    ASSERT_TRUE(file);
    std::vector<std::chrono::milliseconds> pauses;
    ReplaceOptions options;
    // Recording the pauses instead of sleeping spares the test 50 times 100 ms, which is five
    // seconds of waiting.
    options.sleep = [&](std::chrono::milliseconds d) { pauses.push_back(d); };
    // Target and existing file are the same path here, so no rename from an earlier name takes
    // part in the attempts.
    auto result = replace_launcher_file(target, new_bytes, launcher, temporary, std::move(*file), target, options);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Couldn't update the shortcut. Check folder permissions.");
    // Compares the number of pauses and the length of each one at once.
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(50, std::chrono::milliseconds(100)));
    EXPECT_TRUE(notes.empty());
}

// Replacing an older-named file whose last rename never succeeds: the older name is a
// folder, which can be renamed to the current name but never replaced there.
class EarlierNameReplacement : public SelfUpdate {
protected:
    void SetUp() override {
        SelfUpdate::SetUp();
        // The file inside marks the folder, so a test can tell after the renames that the original
        // is back and not just something of the same name.
        fs::create_directories(existing / "kept");
        auto file = platform::File::create_new(temporary, 0755);
        ASSERT_TRUE(file);
        temporary_file.emplace(std::move(*file));
    }
    // The callback runs inside the pause, so it sees the folder as one attempt left it and can
    // change it before the next. The temporary file is moved away, so a test can call this once.
    std::expected<fs::path, Message> replace(const std::function<void()>& between_attempts) {
        ReplaceOptions options;
        options.sleep = [&](std::chrono::milliseconds) {
            ++pauses;
            between_attempts();
        };
        return replace_launcher_file(target, new_bytes, launcher, temporary, std::move(*temporary_file), existing,
                                     options);
    }

    fs::path target = player() / "Quellmoor Launcher.exe";
    fs::path existing = player() / "Brindle Launcher.exe";
    fs::path temporary = player() / ".quellmoor-launcher-test.tmp";
    std::optional<platform::File> temporary_file;
    int pauses = 0;
};

TEST_F(EarlierNameReplacement, OlderNameIsBackBeforeEveryRetry) {
    int back_in_place = 0;
    auto result = replace([&] {
        // Counts a pause only if the older name is back and the current name is free. Fifty of
        // fifty means that no failed attempt left the player's file under the wrong name.
        if (fs::exists(existing / "kept") && !fs::exists(target)) ++back_in_place;
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Couldn't update the shortcut. Check folder permissions.");
    EXPECT_EQ(pauses, 50);
    EXPECT_EQ(back_in_place, 50);
    // The renames between attempts were all undone, so nothing may be announced to the shell.
    EXPECT_TRUE(notes.empty());
}

TEST_F(EarlierNameReplacement, TargetThatAppearsMeanwhileIsLeftAloneAndEndsTheTries) {
    auto result = replace([&] {
        // Writes the foreign file during the first pause. The next attempt finds the name taken
        // and stops, which is why one pause is counted instead of 50.
        if (!fs::exists(target)) write_file(target, "someone else's launcher");
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Couldn't update the shortcut. Check folder permissions.");
    EXPECT_EQ(pauses, 1) << "gives up at the next attempt";
    EXPECT_EQ(read_text(target), "someone else's launcher");
    // The older-named item must be back under its own name after the early end as well.
    EXPECT_TRUE(fs::exists(existing / "kept"));
    EXPECT_TRUE(notes.empty());
}

TEST_F(SelfUpdate, WrongBytesNeverReachTheTarget) {
    fs::path target = player() / "Quellmoor Launcher.exe";
    write_file(target, old_bytes, FileMode::Executable);
    fs::path temporary = player() / ".quellmoor-launcher-test.tmp";
    auto file = platform::File::create_new(temporary, 0755);
    ASSERT_TRUE(file);
    // The bytes don't have the digest and size in `launcher`, so the call fails with the
    // verification message and not the one about the folder. The recognised old file stays in
    // place.
    auto result = replace_launcher_file(target, "tampered", launcher, temporary, std::move(*file), target);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Release verification failed.");
    EXPECT_EQ(read_text(target), old_bytes);
}

class HandOff : public IsolatedInstall {
protected:
    // A launcher build `launcher_build` installed as a program that shows its arguments: a
    // script that prints their count, or on Windows the probe, which prints them.
    fs::path install_launcher(std::uint64_t launcher_build) {
        // The script prints the number of its arguments, so a start without arguments shows as
        // "0".
        std::string script = test::ON_WINDOWS ? read_text(QLM_PIPELINE_PROBE) : "#!/bin/sh\necho \"$#\"\n";
        write_file(root.path() / "launcher.bin", script, FileMode::Executable);
        write_file(root.path() / "game.bin", "game");
        // The manifest has the same name on each call, so a second call in one test replaces the
        // first launcher's build number.
        write_file(install / "5.json", signed_envelope(root.path() / "game.bin", root.path() / "launcher.bin", 5, launcher_build));
        fs::path path = install / (sha256_hex(script) + ".exe");
        write_file(path, script, FileMode::Executable);
        return path;
    }
    // Whether the hand-off says it started a launcher, and what the started ones printed.
    std::pair<bool, std::optional<std::string>> hand_off() {
        bool handed = false;
        // The flag leaves the capture by reference, since output_of_children returns only the
        // printed text.
        auto output = test::output_of_children([&] { handed = hand_off_to_installed_launcher(); });
        return {handed, output};
    }
    // What that launcher prints when started without arguments.
    static std::string no_arguments() { return test::ON_WINDOWS ? "probe" + std::string(test::LINE_END) : "0\n"; }
};

TEST_F(HandOff, NewerInstalledBuildIsStartedWithoutArguments) {
    install_launcher(LAUNCHER_BUILD + 1);
    auto [handed, output] = hand_off();
    EXPECT_TRUE(handed);
    // The printed text proves two things: the launcher really ran, and it was given no arguments.
    EXPECT_EQ(output, no_arguments());
}

// In each of the three cases the function must return false and start nothing. An empty string, as
// opposed to no value, means that the capture worked and nothing was printed.
TEST_F(HandOff, SameBuildOrDamagedCopyOrNoFolderRunsItself) {
    install_launcher(LAUNCHER_BUILD);
    EXPECT_EQ(hand_off(), std::make_pair(false, std::optional<std::string>("")));

    fs::path copy = install_launcher(LAUNCHER_BUILD + 1);
    // The manifest still promises a newer build and the file keeps its digest as its name, but the
    // content no longer matches. If it were started all the same, "damaged" would appear in the
    // output.
    write_file(copy, "#!/bin/sh\necho damaged\n", FileMode::Executable);
    EXPECT_EQ(hand_off(), std::make_pair(false, std::optional<std::string>("")));

    std::string home = platform::env_value("HOME").value_or("");
    // An empty, an unset and a relative value together leave no absolute path from which an
    // install folder could be made.
    test::set_env("LOCALAPPDATA", "");
    test::unset_env("XDG_DATA_HOME");
    test::set_env("HOME", "relative");
    auto without_folder = hand_off();
    // HOME is put back before the check, so that a failure can't leave the changed value behind
    // for what follows.
    test::set_env("HOME", home);
    EXPECT_EQ(without_folder, std::make_pair(false, std::optional<std::string>("")));
}

}  // namespace
}  // namespace qlm::updates
