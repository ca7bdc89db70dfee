/*
 * Exercises the code that keeps releases in a folder on disk: picking the best stored manifest,
 * checking a file against its recorded length and digest, writing through a temporary name, and
 * choosing the folder from the environment. Manifests are built validly signed and then spoiled in
 * one respect, so a refusal points at that respect. The file tests work in temporary folders,
 * while EnvScope changes environment variables, which the whole process shares, and puts them
 * back. Checks that depend on mode bits, FIFOs, read counts or sharing rules branch on the
 * platform.
 */
#include "updates/install.h"

#include "updates/release_fixtures.h"
#include "platform/env.h"
#include "platform/files.h"
#include "support/devserver.h"
#include "support/environment.h"
#include "support/file_system.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

namespace qlm::updates {
namespace {

using fixtures::release_text;
using test::signed_envelope;
using test::TempDir;
using test::write_text;

// Field values are raw JSON text, so a string must bring its own quotes and a number needs none.
// The revision argument replaces any "revision" already in the map.
std::string manifest(std::uint64_t revision, std::map<std::string, std::string> fields = {}) {
    fields["revision"] = std::to_string(revision);
    return signed_envelope(release_text(fields));
}

// Sorted because directory_iterator promises no order, and a comparison with a whole list needs
// one.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FindInstalledRelease, BestValidManifestWins) {
    TempDir dir;
    write_text(dir.path() / "7.json", manifest(7));
    write_text(dir.path() / "9.json", manifest(9));
    std::string corrupted = manifest(12);
    // The release sits in the envelope as an escaped string, hence the backslashes in the search.
    // The match starts at the first backslash, and 14 characters on is the 2 of 12, so the text
    // now claims revision 13 under a signature made for 12.
    corrupted[corrupted.find("\\\"revision\\\":12") + 14] = '3';
    write_text(dir.path() / "12.json", corrupted);
    // Correctly signed and higher than 9, so its upper-case extension alone keeps it out.
    write_text(dir.path() / "13.JSON", manifest(13));
    // Validly signed but longer than any manifest may be.
    std::string big = manifest(20);
    // Trailing spaces leave the JSON and its signature valid. If the envelope were already longer
    // than 8193 bytes, the unsigned subtraction would wrap around.
    big.append(8193 - big.size(), ' ');
    ASSERT_EQ(big.size(), 8193u);
    ASSERT_TRUE(verify_release_envelope(big)) << "only its length keeps it out";
    write_text(dir.path() / "20.json", big);
    write_text(dir.path() / "21.json.part", manifest(21));
    write_text(dir.path() / "22", manifest(22));
    // A name that fits is not enough: a folder called 23.json has to be passed over without ending
    // the scan.
    std::filesystem::create_directory(dir.path() / "23.json");
    if (!test::ON_WINDOWS) {  // Windows has no FIFOs, and Wine 8 makes no symbolic links
        ASSERT_TRUE(test::make_fifo(dir.path() / "24.json"));  // must not hang the scan
        std::filesystem::create_symlink(dir.path() / "7.json", dir.path() / "25.json");
    }

    auto best = find_installed_release(dir.path());
    ASSERT_TRUE(best);
    EXPECT_EQ(best->revision, 9u);

    // 8192 bytes is still a manifest.
    std::string fits = manifest(30);
    // One byte shorter than the refused file above, which pins the limit as inclusive: 8192
    // passes, 8193 does not.
    fits.append(8192 - fits.size(), ' ');
    write_text(dir.path() / "30.json", fits);
    best = find_installed_release(dir.path());
    ASSERT_TRUE(best);
    EXPECT_EQ(best->revision, 30u);
}

TEST(FindInstalledRelease, EqualRevisionsLaterNameWinsAndMissingFolders) {
    TempDir dir;
    // Both manifests carry revision 9, so only the tie rule can choose between them; the version
    // text shows which file was read.
    write_text(dir.path() / "a.json", manifest(9, {{"version", "\"first\""}}));
    write_text(dir.path() / "b.json", manifest(9, {{"version", "\"second\""}}));
    auto best = find_installed_release(dir.path());
    ASSERT_TRUE(best);
    EXPECT_EQ(best->version, "second");

    EXPECT_FALSE(find_installed_release(dir.path() / "missing"));
    // A path that names a file instead of a folder gives an empty answer, just like a missing
    // folder.
    EXPECT_FALSE(find_installed_release(dir.path() / "a.json"));
    TempDir empty;
    EXPECT_FALSE(find_installed_release(empty.path()));
}

TEST(ArtifactFileMatches, LengthFirstThenDigest) {
    TempDir dir;
    // One MiB is large enough for the read counts below to stand out from whatever else the
    // process reads.
    std::string content(1 << 20, 'q');
    content[12345] = 'z';
    Artifact artifact{sha256_hex(content), content.size()};
    write_text(dir.path() / "f", content);
    EXPECT_TRUE(artifact_file_matches(artifact, dir.path() / "f"));

    std::string changed = content;
    // The length stays the same, so only the digest can tell this file apart.
    changed[777] = 'Q';
    write_text(dir.path() / "changed", changed);
    EXPECT_FALSE(artifact_file_matches(artifact, dir.path() / "changed"));

    std::string upper = artifact.sha256;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(artifact_file_matches({upper, artifact.size}, dir.path() / "f")) << "upper-case digests never match";
    EXPECT_FALSE(artifact_file_matches(artifact, dir.path() / "missing"));
    EXPECT_FALSE(artifact_file_matches(artifact, dir.path()));

    // A wrong length is decided from the metadata alone, which the process's read count
    // shows (Wine keeps none, so Windows tests check the answers only).
    Artifact longer{artifact.sha256, artifact.size + 1};
    if (test::ON_WINDOWS) {
        EXPECT_FALSE(artifact_file_matches(longer, dir.path() / "f"));
        return;
    }
    std::uint64_t before = test::bytes_read_by_process();
    EXPECT_FALSE(artifact_file_matches(longer, dir.path() / "f"));
    // Half the file, 524288 bytes, leaves room for unrelated reads while still ruling out a pass
    // over the whole content.
    EXPECT_LT(test::bytes_read_by_process() - before, content.size() / 2);
    before = test::bytes_read_by_process();
    EXPECT_TRUE(artifact_file_matches(artifact, dir.path() / "f"));
    EXPECT_GE(test::bytes_read_by_process() - before, content.size()) << "the probe above would see a read";
}

TEST(Sha256Hex, LowerCaseDigestText) {
    // Pins the exact text form, 64 lower-case hex digits, which matters because digests are
    // compared as text and also become file names.
    EXPECT_EQ(sha256_hex(std::string_view("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(std::string_view()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(WriteFileAtomically, WritesReplacesAndCleansUp) {
    TempDir dir;
    auto target = dir.path() / (std::string(64, 'd') + ".exe");
    ASSERT_TRUE(write_file_atomically(target, std::string_view("first")));
    ASSERT_TRUE(write_file_atomically(target, std::string_view("second")));
    EXPECT_EQ(test::read_text(target), "second");
    // After two writes the folder holds the target alone, so neither write left its temporary file
    // behind.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{target.filename().string()}));
    // Windows files have no mode bits.
    auto mode = [&] { return std::filesystem::status(target).permissions() & std::filesystem::perms::mask; };
    if (!test::ON_WINDOWS) {
        EXPECT_EQ(mode(), static_cast<std::filesystem::perms>(0644));
    }
    // The replacement gets the mode asked for in this call; the 0644 of the file it replaces is
    // not carried over.
    ASSERT_TRUE(write_file_atomically(target, std::string_view("x"), FileMode::Executable));
    if (!test::ON_WINDOWS) {
        EXPECT_EQ(mode(), static_cast<std::filesystem::perms>(0755));
    }

    // A leftover of an earlier process with the same id no longer blocks the write.
    std::string pid = std::to_string(platform::process_id());
    write_text(dir.path() / (std::string(64, 'd') + "." + pid + ".part"), "stale");
    EXPECT_TRUE(write_file_atomically(target, std::string_view("third")));
    EXPECT_EQ(test::read_text(target), "third");

    // The rename fails onto a non-empty folder: the error comes back, no temporary stays.
    auto folder_target = dir.path() / "occupied.json";
    std::filesystem::create_directories(folder_target / "inside");
    // A rename cannot replace a non-empty folder, so this write fails at its last step, when the
    // temporary file already exists and has to be removed.
    auto failed = write_file_atomically(folder_target, std::string_view("{}"));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error());
    // Temporary names hold the process id followed by a hyphen. The stale file planted above has a
    // dot after the id, so it does not trip this check.
    for (const auto& name : names_in(dir.path())) EXPECT_EQ(name.find(pid + "-"), std::string::npos) << name;

    // The parent folder is not created on demand; the write reports failure.
    EXPECT_FALSE(write_file_atomically(dir.path() / "missing" / "x.json", std::string_view("{}")));
}

TEST(WriteFileAtomically, TemporaryNames) {
    std::string pid = std::to_string(platform::process_id());
    auto a = temporary_path_for("/x/D.exe").string();
    auto b = temporary_path_for("/x/D.exe").string();
    auto plain = temporary_path_for("/x/noext").string();
    EXPECT_TRUE(a.starts_with("/x/D." + pid + "-") && a.ends_with(".part")) << a;
    // The parts are the stem with its dot, the process id, a hyphen, 8 varying characters and
    // ".part". With the id 1234 that makes 5 + 4 + 1 + 8 + 5 = 23.
    EXPECT_EQ(a.size(), std::string("/x/D.").size() + pid.size() + 1 + 8 + 5);
    EXPECT_NE(a, b);
    EXPECT_TRUE(plain.starts_with("/x/noext." + pid + "-") && plain.ends_with(".part")) << plain;
}

// Holds environment variables at given values for its own lifetime; nullopt means unset, which
// differs from an empty value. Restoring in the destructor covers the early return of a failed
// ASSERT too.
class EnvScope {
public:
    explicit EnvScope(std::map<std::string, std::optional<std::string>> values) {
        for (const auto& [name, value] : values) {
            // Saved before the change, or the destructor would restore the test's value instead of
            // the earlier one.
            saved_[name] = platform::env_value(name.c_str());
            if (value) test::set_env(name, *value);
            else test::unset_env(name);
        }
    }
    ~EnvScope() {
        for (const auto& [name, value] : saved_) {
            if (value) test::set_env(name, *value);
            else test::unset_env(name);
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// What was hashed on the way in is not proof of what the disk holds: a file changed after its
// writes never gets the final name, whichever of the two ways it was written.
TEST(Commit, AFileChangedAfterItsWritesNeverGetsTheFinalName) {
    // One repeated letter, so the 'x' put at offset 5000 is sure to differ. The length does not
    // change, which leaves the digest as the thing that can reveal it.
    const std::string bytes(100000, 'q');
    const Artifact artifact{sha256_hex(bytes), bytes.size()};
    const auto data = std::as_bytes(std::span(bytes));
    // Flips one byte through an open of its own, as another program would; false when the
    // file cannot be opened for that at all.
    auto alter = [](const std::filesystem::path& path) {
        // Opening for both reading and writing keeps the content and fails if the file is absent;
        // writing alone would truncate it.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        if (!f) return false;
        f.seekp(5000);
        f.put('x');
        // Flushed here so the changed byte has left the stream's buffer before the commit looks at
        // the file.
        return static_cast<bool>(f.flush());
    };
    enum class Way { partial, atomic };
    struct Case {
        Way way;
        bool others_can_open;
    };
    // A temporary file on Windows is shared for removal only: nobody else opens it at all.
    const Case cases[] = {{Way::partial, true}, {Way::atomic, !test::ON_WINDOWS}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::filesystem::path target = dir.path() / (artifact.sha256 + ".exe");
        // A default std::expected<void> counts as success, so both branches below must assign it.
        std::expected<void, std::error_code> committed;
        if (c.way == Way::partial) {
            auto partial = PartialFile::open(dir.path(), artifact);
            // Two layers to check: the open can fail, and it can also succeed with nothing to
            // write to.
            ASSERT_TRUE(partial && *partial);
            ASSERT_TRUE((*partial)->write(data));
            ASSERT_TRUE(alter((*partial)->path()));
            committed = (*partial)->commit(target, artifact);
        } else {
            auto file = AtomicFile::create(target, FileMode::Executable);
            ASSERT_TRUE(file);
            ASSERT_TRUE(file->write(data));
            EXPECT_EQ(alter(file->temporary()), c.others_can_open);
            committed = file->commit(artifact);
        }
        const char* way = c.way == Way::partial ? "partial file" : "temporary file";
        // Where the second open was refused, the file is still intact, so the commit has to
        // succeed and deliver the exact bytes.
        if (!c.others_can_open) {
            EXPECT_TRUE(committed) << way << ": nothing could change it";
            EXPECT_EQ(test::read_text(target), bytes);
            continue;
        }
        ASSERT_FALSE(committed) << way;
        EXPECT_EQ(committed.error(), FILE_CHANGED_ON_DISK) << way;
        EXPECT_FALSE(std::filesystem::exists(target)) << way;
    }
}

TEST(InstallDir, EnvironmentRules) {
    const std::filesystem::path suffix = std::filesystem::path("Quellmoor") / "installed" / RELEASE_PLATFORM;
    // Absolute folders as this system writes them.
    const std::string l = test::ON_WINDOWS ? "C:\\l" : "/l";
    const std::string x = test::ON_WINDOWS ? "C:\\x" : "/x";
    const std::string h = test::ON_WINDOWS ? "C:\\h" : "/h";
    using Env = std::map<std::string, std::optional<std::string>>;
    struct Case { const char* name; Env env; std::optional<std::filesystem::path> expected; };
    // The rows fix the order LOCALAPPDATA, XDG_DATA_HOME, then .local/share under HOME. A value
    // that is unset, empty or relative passes the choice on to the next variable, and with none
    // left there is no folder.
    const Case cases[] = {
        {"LOCALAPPDATA set", {{"LOCALAPPDATA", l}, {"XDG_DATA_HOME", x}, {"HOME", h}}, l / suffix},
        {"unset: XDG data", {{"LOCALAPPDATA", std::nullopt}, {"XDG_DATA_HOME", x}, {"HOME", h}}, x / suffix},
        {"empty: XDG data", {{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", x}, {"HOME", h}}, x / suffix},
        {"relative: home", {{"LOCALAPPDATA", "rel"}, {"XDG_DATA_HOME", "also/rel"}, {"HOME", h}}, h / std::filesystem::path(".local") / "share" / suffix},
        {"all unset", {{"LOCALAPPDATA", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}}, std::nullopt},
        {"all empty", {{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", ""}, {"HOME", ""}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Lives for one row, so the variables are back to their earlier state before the next row
        // saves and sets them.
        EnvScope scope(c.env);
        auto dir = install_dir();
        if (c.expected) {
            ASSERT_TRUE(dir) << c.name;
            EXPECT_EQ(*dir, *c.expected) << c.name;
        } else {
            ASSERT_FALSE(dir) << c.name;
            EXPECT_EQ(dir.error(), CHECK_PERMISSIONS) << c.name;
        }
    }
}

}  // namespace
}  // namespace qlm::updates
