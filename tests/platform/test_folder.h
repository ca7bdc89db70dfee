// A fresh temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qlm::testing {

class TestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
            auto candidate = base / ("qlm-platform-" + std::to_string(platform::process_id()) + "-" +
                                     std::to_string(next_++));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) dir_ = candidate;
        }
        ASSERT_FALSE(dir_.empty()) << "no temporary folder under " << base;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path dir_;

private:
    static inline int next_ = 0;
};

}  // namespace qlm::testing
