// Temporary folders, signed manifests from the real release signer, and an install folder
// under a private LOCALAPPDATA, for the update pipeline's tests.
#pragma once

#include "build_settings.h"
#include "updates/install.h"
#include "updates/release.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qlm::pipeline_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const fs::path& path, std::string_view bytes, bool executable = false) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    if (executable) fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

inline Artifact artifact_of(std::string_view bytes) { return {updates::sha256_hex(bytes), bytes.size()}; }

class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        path_ = fs::temp_directory_path() / ("qlm-pipeline-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The envelope bytes of a release signed with the development key by qlm-devserver publish.
inline std::string signed_envelope(const fs::path& game, const fs::path& launcher, std::uint64_t revision,
                                   std::uint64_t launcher_build, const std::string& version = "0.1.19") {
    TempFolder out;
    std::string command = std::string("'") + QLM_DEVSERVER_PROGRAM + "' publish --keys '" +
                          std::string(build::DEV_KEYS_DIR) + "' --out '" + out.path().string() + "' --platform " +
                          std::string(updates::RELEASE_PLATFORM) + " --game '" + game.string() + "' --launcher '" +
                          launcher.string() + "' --version " + version + " --revision " + std::to_string(revision) +
                          " --launcher-build " + std::to_string(launcher_build) + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_file(out.path() / "releases" / (std::string(updates::RELEASE_PLATFORM) + ".json"));
}

// A private LOCALAPPDATA and working directory for one test; both restored afterwards.
class IsolatedInstall : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd = fs::current_path();
        setenv("LOCALAPPDATA", (root.path() / "local").c_str(), 1);
        unsetenv("QLM_LAUNCHER_PATH");
        fs::create_directories(work());
        fs::current_path(work());
        auto folder = updates::install_dir();
        ASSERT_TRUE(folder);
        install = *folder;
        fs::create_directories(install);
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        unsetenv("LOCALAPPDATA");
        unsetenv("QLM_LAUNCHER_PATH");
    }
    fs::path work() const { return root.path() / "work"; }

    TempFolder root;
    fs::path old_cwd;
    fs::path install;
};

}  // namespace qlm::pipeline_test
