// A temporary settings root: APPDATA points at a fresh folder for the test's lifetime, and
// the variables the settings root is chosen from are put back afterwards.
#pragma once

#include "settings/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::testing {

class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"APPDATA", "XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
            auto candidate = base / ("qlm-settings-" + unique_suffix());
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) root_ = candidate;
        }
        ASSERT_FALSE(root_.empty()) << "no temporary folder under " << base;
        auto text = root_.u8string();
        set_env("APPDATA", std::string(text.begin(), text.end()));
    }

    void TearDown() override {
        for (const auto& [name, value] : saved_) set_or_unset(name.c_str(), value ? value->c_str() : nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& root() const { return root_; }

    static void set_env(const char* name, const std::string& value) { set_variable(name, value.c_str()); }
    static void unset_env(const char* name) { set_variable(name, nullptr); }
    static void set_or_unset(const char* name, const char* value) { set_variable(name, value); }

    // Writes `text` as settings.txt in `folder` under the root, creating the folder.
    void write_settings(std::string_view folder, std::string_view text) {
        auto dir = root_ / std::string(folder);
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / "settings.txt", std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

private:
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace qlm::testing
