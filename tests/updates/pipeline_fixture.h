// Temporary folders, signed manifests from the real release signer, and an install folder
// under a private LOCALAPPDATA, for the update pipeline's tests.
#pragma once

#include "build_settings.h"
#include "updates/install.h"
#include "updates/pipeline.h"
#include "updates/release.h"
#include "support/devserver.h"
#include "support/environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace qlm::pipeline_test {

namespace fs = std::filesystem;

using test::read_text;

inline void write_file(const fs::path& path, std::string_view bytes, updates::FileMode mode = updates::FileMode::Data) {
    test::write_text(path, bytes);
    if (mode == updates::FileMode::Executable) fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

inline Artifact artifact_of(std::string_view bytes) { return {updates::sha256_hex(bytes), bytes.size()}; }

// The envelope of a release of these two files, signed with the development key.
inline std::string signed_envelope(const fs::path& game, const fs::path& launcher, std::uint64_t revision,
                                   std::uint64_t launcher_build, const std::string& version = "0.1.19") {
    updates::Release release;
    release.version = version;
    release.platform = std::string(updates::RELEASE_PLATFORM);
    release.revision = revision;
    release.launcher_build = launcher_build;
    release.game = artifact_of(read_text(game));
    release.launcher = artifact_of(read_text(launcher));
    return test::signed_envelope(updates::write_release(release));
}

// What a pipeline run reported, in order, and how it ended.
struct Progress {
    std::string text;
    float progress = 0;
};
struct Notice {
    Message message;
};
struct Failed {
    Message message;
};
using Reported = std::variant<Progress, Notice>;
using Outcome = std::variant<Failed, updates::ReadyGame, updates::HandedOver>;

class RecordingReport final : public updates::UpdateReport {
public:
    void progress(std::string_view stage, float fraction) override {
        seen.push_back(Progress{std::string(stage), fraction});
    }
    void notice(const Message& message) override { seen.push_back(Notice{message}); }

    std::vector<Reported> seen;
};

// The pipeline's end as one variant, a failure included.
inline Outcome outcome_of(std::expected<updates::UpdateOutcome, Message> ended) {
    if (!ended) return Failed{ended.error()};
    return std::visit([](auto&& o) -> Outcome { return std::move(o); }, std::move(*ended));
}

// A private LOCALAPPDATA and working directory for one test; both restored afterwards.
class IsolatedInstall : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd = fs::current_path();
        test::set_env("LOCALAPPDATA", (root.path() / "local").string());
        test::unset_env("QLM_LAUNCHER_PATH");
        fs::create_directories(work());
        fs::current_path(work());
        auto folder = updates::install_dir();
        ASSERT_TRUE(folder);
        install = *folder;
        fs::create_directories(install);
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        test::unset_env("LOCALAPPDATA");
        test::unset_env("QLM_LAUNCHER_PATH");
    }
    fs::path work() const { return root.path() / "work"; }

    test::TempDir root;
    fs::path old_cwd;
    fs::path install;
};

}  // namespace qlm::pipeline_test
