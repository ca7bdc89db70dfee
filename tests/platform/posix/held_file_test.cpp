// A held program on Linux: no share mode keeps others from the file, so what the hold gives
// is that the start runs the very file that was opened and checked, whatever its path names
// by then.
#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

class HeldProgram : public qlm::testing::TestFolder {
protected:
    // What `path` has become once a started child made it, waited for up to a limit that only
    // a child that never ran reaches.
    std::optional<fs::file_type> made(const fs::path& path) {
        for (int i = 0; i < 3000; ++i) {
            std::error_code ec;
            auto status = fs::symlink_status(path, ec);
            if (!ec && status.type() != fs::file_type::not_found) return status.type();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
};

TEST_F(HeldProgram, WhatStartsIsTheFileThatWasOpenedNotWhatThePathNamesNow) {
    // Two programs that each make what their argument names: a file, or a folder.
    fs::path program = dir_ / "programme é";
    fs::path other = dir_ / "other";
    fs::copy_file("/bin/touch", program);
    fs::copy_file("/bin/mkdir", other);
    auto held = HeldFile::open(program);
    ASSERT_TRUE(held) << held.error().message();
    // Between the check and the start the file is put aside and another takes its name.
    ASSERT_TRUE(rename_replace(program, dir_ / "aside"));
    ASSERT_TRUE(rename_replace(other, program));

    const std::string by_hold[] = {(dir_ / "by hold").string()};
    auto child = start_process(*held, by_hold, {}, ChildInput::Inherit);
    ASSERT_TRUE(child) << child.error().message();
    EXPECT_EQ(made(dir_ / "by hold"), fs::file_type::regular) << "the held file (touch) ran";

    // The path itself now starts the other program: the test tells the two apart.
    const std::string by_path[] = {(dir_ / "by path").string()};
    ASSERT_TRUE(start_process(program, by_path, {}, ChildInput::Inherit));
    EXPECT_EQ(made(dir_ / "by path"), fs::file_type::directory);
}

TEST_F(HeldProgram, OnlyARegularFileIsHeld) {
    fs::copy_file("/bin/true", dir_ / "program");
    fs::create_symlink(dir_ / "program", dir_ / "link");
    EXPECT_TRUE(HeldFile::open(dir_ / "program"));
    EXPECT_EQ(HeldFile::open(dir_ / "link").error(), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(HeldFile::open(dir_).error(), std::errc::invalid_argument);
    EXPECT_EQ(HeldFile::open(dir_ / "missing").error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace qlm::platform
