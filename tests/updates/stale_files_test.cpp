// What interrupted downloads leave in the install folder, and what the next update removes.
#include "updates/install.h"

#include "platform/process.h"
#include "support/devserver.h"
#include "support/system.h"
#include "support/waiting.h"

#include <gtest/gtest.h>

#include <optional>

namespace qlm::updates {
namespace {

using test::TempDir;
using test::write_text;

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string digest(char c) { return std::string(64, c); }

Release release_of(std::string game, std::string launcher) {
    Release r;
    r.platform = "linux-x64";
    r.revision = 2;
    r.launcher_build = 16;
    r.game = {std::move(game), 10};
    r.launcher = {std::move(launcher), 10};
    return r;
}

// Another process (the probe) at work until it is ended: holding an exclusive lock on a
// file, or cleaning a folder over and over. It marks when it has begun.
class ProbeAtWork {
public:
    ProbeAtWork(const std::string& mode, const std::filesystem::path& path) : ready_(signals_.path() / "ready") {
        const std::string args[] = {mode, path.string(), ready_.string()};
        auto started = platform::start_process(QLM_PIPELINE_PROBE, args, {}, platform::ChildInput::Pipe);
        EXPECT_TRUE(started) << "cannot start " << QLM_PIPELINE_PROBE;
        if (started) child_.emplace(std::move(*started));
        EXPECT_TRUE(test::wait_until([&] { return std::filesystem::exists(ready_); })) << "the child is at work";
    }
    ~ProbeAtWork() { end(); }
    // The probe stops its work and then removes its mark, so once the mark is gone the work is.
    void end() {
        if (!child_) return;
        child_->close_input();
        EXPECT_TRUE(test::wait_until([&] { return !std::filesystem::exists(ready_); }));
        child_.reset();
    }

private:
    TempDir signals_;
    std::filesystem::path ready_;
    std::optional<platform::StartedChild> child_;
};

class LockHolder : public ProbeAtWork {
public:
    explicit LockHolder(const std::filesystem::path& path) : ProbeAtWork("lock", path) {}
};

TEST(RemoveStaleFiles, LeftoversGoAndTheCurrentReleasesPartialFilesStay) {
    TempDir dir;
    const auto& folder = dir.path();
    Release current = release_of(digest('a'), digest('b'));
    const std::vector<std::string> kept = {
        digest('a') + ".part",                  // the current game's partial file
        digest('b') + ".part",                  // the current launcher's
        digest('c') + ".exe",                   // files with final names are never touched
        "2.json",
        "notes.txt",
        "x.part",                               // not a name of ours
        digest('c') + ".4711-1a2b3c4g.part",    // nor this ("g" is no hex digit)
        digest('c') + ".47x1.part",
    };
    const std::vector<std::string> removed = {
        digest('d') + ".part",                  // an old release's partial file
        digest('a') + ".4711-1a2b3c4d.part",    // a temporary of a process that is gone
        "1.4711-00ff00ff.part",
        digest('a') + ".4711.part",             // the earlier temporary name form
    };
    for (const auto& name : kept) write_text(folder / name, "kept");
    for (const auto& name : removed) write_text(folder / name, "stale");
    // A link is never followed nor removed (Wine 8 makes no symbolic links).
    if (!test::ON_WINDOWS) std::filesystem::create_symlink(folder / "notes.txt", folder / (digest('e') + ".part"));

    remove_stale_files(folder, current);
    std::vector<std::string> expected = kept;
    if (!test::ON_WINDOWS) expected.push_back(digest('e') + ".part");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder), expected);
}

TEST(RemoveStaleFiles, FilesOfARunningLauncherStayUntilItIsGone) {
    TempDir dir;
    const auto& folder = dir.path();
    Release current = release_of(digest('a'), digest('b'));
    const std::string old_partial = digest('d') + ".part";
    const std::string temporary = digest('a') + ".4711-1a2b3c4d.part";
    write_text(folder / old_partial, "older release, still downloading");
    write_text(folder / temporary, "being written");

    LockHolder partial_holder(folder / old_partial);
    LockHolder temporary_holder(folder / temporary);
    // This process's own open files count the same as another's.
    auto writing = AtomicFile::create(folder / "3.json");
    ASSERT_TRUE(writing);
    const std::string own = writing->temporary().filename().string();

    remove_stale_files(folder, current);
    std::vector<std::string> held = {temporary, own, old_partial};
    std::sort(held.begin(), held.end());
    EXPECT_EQ(names_in(folder), held);

    partial_holder.end();
    temporary_holder.end();
    remove_stale_files(folder, current);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{own}));
}

TEST(AtomicFile, CommitsRacingAnotherLaunchersCleanUpAllLand) {
    TempDir dir;
    const std::filesystem::path target = dir.path() / "7.json";
    ProbeAtWork cleaner("clean", dir.path());
    // The clean-up takes a temporary file whose lock has gone for a leftover: a commit that
    // let go of its lock before its rename lost its file this way in about one round of twenty.
    int failures = 0;
    std::string first_failure;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = "manifest " + std::to_string(round);
        auto written = write_file_atomically(target, bytes);
        if (written && test::read_text(target) == bytes) continue;
        if (failures++ == 0)
            first_failure = "round " + std::to_string(round) + ": " + (written ? "other bytes" : written.error().message());
    }
    cleaner.end();
    EXPECT_EQ(failures, 0) << "first: " << first_failure;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"7.json"});
}

TEST(PartialFile, OneHolderAtATimeAndARenamedFileIsNotTakenOver) {
    TempDir dir;
    Artifact artifact{digest('a'), 6};
    auto first = PartialFile::open(dir.path(), artifact);
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->path(), dir.path() / (digest('a') + ".part"));
    EXPECT_EQ((*first)->size(), 0u);
    ASSERT_TRUE((*first)->write(std::as_bytes(std::span("abc", 3))));

    auto second = PartialFile::open(dir.path(), artifact);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second) << "held by the first";

    ASSERT_TRUE((*first)->commit(dir.path() / "done.exe", Artifact{sha256_hex("abc"), 3}));
    EXPECT_EQ(test::read_text(dir.path() / "done.exe"), "abc");
    // The name is free again and names a new, empty file, not the renamed one.
    auto third = PartialFile::open(dir.path(), artifact);
    ASSERT_TRUE(third && *third);
    EXPECT_EQ((*third)->size(), 0u);
    ASSERT_TRUE((*third)->write(std::as_bytes(std::span("xyz", 3))));
    EXPECT_EQ(test::read_text(dir.path() / "done.exe"), "abc");
}

}  // namespace
}  // namespace qlm::updates
