// Children on Windows, with a real child program: what reaches it (arguments, environment,
// standard input, handles) and what a running program does to its own file.
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "platform/test_folder.h"
#include "platform/windows/child_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;
using qlm::testing::ask_child;
using qlm::testing::child_program;
using qlm::testing::ChildReport;

std::string utf8(const fs::path& path) {
    auto text = path.u8string();
    return {text.begin(), text.end()};
}

TEST(ChildArguments, ArriveExactlyAsGiven) {
    const std::vector<std::vector<std::string>> cases = {
        {"plain"},
        {"two words", "tab\there"},
        {""},
        {"a \"quoted\" word", "\"", "\"\""},
        {"C:\\Program Files\\Quellmoor\\", "trailing\\\\", "back\\\"quote"},
        {"--session-ticket=abc", "-", "&|<>^%PATH%"},
        {"Zoë", "日本語", "\xF0\x9F\x8E\xAE"},
    };
    for (const auto& arguments : cases) {
        std::vector<std::string> request = {"args"};
        request.insert(request.end(), arguments.begin(), arguments.end());
        std::string expected;
        for (std::size_t i = 0; i < arguments.size(); ++i) expected += (i ? "\x1f" : "") + arguments[i];
        EXPECT_EQ(ask_child(request), expected) << expected;
    }
}

TEST(ChildEnvironment, ExtraEntriesReplaceOursAndFolderRulesHoldInTheChild) {
    struct Case {
        const char* value;
        const char* answer;
    };
    const Case cases[] = {
        {.value = "C:\\users\\Zoë\\AppData\\Local", .answer = "value:C:\\users\\Zoë\\AppData\\Local;folder:C:\\users\\Zoë\\AppData\\Local"},
        {.value = "relative\\folder", .answer = "value:relative\\folder;none"},
        {.value = "\\no-drive", .answer = "value:\\no-drive;none"},
    };
    // The child must not fall back on a folder of ours.
    SetEnvironmentVariableW(L"XDG_DATA_HOME", nullptr);
    SetEnvironmentVariableW(L"HOME", nullptr);
    for (const auto& c : cases) {
        // Windows itself always sets the variable; ours is replaced, not added beside it.
        const EnvironmentEntry extra[] = {{"LOCALAPPDATA", c.value}};
        EXPECT_EQ(ask_child({"env", "LOCALAPPDATA"}, extra), c.answer) << c.value;
    }
    const EnvironmentEntry lower_case[] = {{"localappdata", "C:\\elsewhere"}};
    EXPECT_EQ(ask_child({"env", "LOCALAPPDATA"}, lower_case), "value:C:\\elsewhere;folder:C:\\elsewhere")
        << "names are one variable whatever their case";
}

TEST(ChildInput, APipedLineIsReadUpToItsLineFeed) {
    ChildReport report;
    auto child = start_process(child_program(), report.arguments({"stdin"}), {}, ChildInput::Pipe);
    ASSERT_TRUE(child) << child.error().message();
    std::string line = "ticket-line\nnot for the child";
    EXPECT_TRUE(child->write_input_once(line));
    child->close_input();
    EXPECT_EQ(report.answer(), "line:ticket-line\n");
    EXPECT_FALSE(child->write_input_once(line)) << "a closed pipe takes nothing";
}

class InheritedHandles : public qlm::testing::TestFolder {
protected:
    // An inheritable file handle, as a library might leave one behind.
    void SetUp() override {
        TestFolder::SetUp();
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        held_ = CreateFileW((dir_ / "held-by-parent.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                            CREATE_NEW, 0, nullptr);
        ASSERT_NE(held_, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        CloseHandle(held_);
        TestFolder::TearDown();
    }
    HANDLE held_ = INVALID_HANDLE_VALUE;
};

TEST_F(InheritedHandles, OnlyTheStandardStreamsReachTheChild) {
    auto listener = LoopbackListener::bind();
    ASSERT_TRUE(listener);
    auto port = listener->port();
    ASSERT_TRUE(port);
    std::vector<std::string> scan = {"scan", std::to_string(*port), "held-by-parent.txt"};
    for (auto input : {ChildInput::Inherit, ChildInput::Pipe}) {
        ChildReport report;
        auto child = start_process(child_program(), report.arguments(scan), {}, input);
        ASSERT_TRUE(child) << child.error().message();
        child->close_input();
        EXPECT_EQ(report.answer(), "clean") << (input == ChildInput::Pipe ? "piped" : "inherited input");
    }
}

TEST_F(InheritedHandles, TheScanSeesWhatAPlainStartPassesOn) {
    // The same child started the old way, inheriting everything inheritable: the scan finds
    // the file, so its "clean" above means something.
    ChildReport report;
    std::wstring line = L"\"" + child_program().native() + L"\"";
    for (const auto& a : report.arguments({"scan", "1", "held-by-parent.txt"})) line += L" " + fs::path(a).native();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(child_program().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &started));
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    EXPECT_EQ(report.answer(), "file;");
}

class RunningProgram : public qlm::testing::TestFolder {};

TEST_F(RunningProgram, CannotBeReplacedButCanBeRenamedAside) {
    fs::path running = dir_ / "launcher.exe";
    fs::path next = dir_ / "launcher.next.exe";
    fs::copy_file(child_program(), running);
    fs::copy_file(child_program(), next);
    ChildReport report;
    auto child = start_process(running, report.arguments({"wait"}), {}, ChildInput::Pipe);
    ASSERT_TRUE(child) << child.error().message();

    auto replaced = rename_replace(next, running);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), std::errc::permission_denied);
    auto onto_existing = rename_no_replace(running, next);
    ASSERT_FALSE(onto_existing);
    EXPECT_EQ(onto_existing.error(), std::errc::file_exists);
    EXPECT_TRUE(rename_no_replace(running, dir_ / "launcher.old.exe"));
    EXPECT_TRUE(rename_replace(next, running)) << "the name is free once the running file has left it";

    child->close_input();
    EXPECT_EQ(report.answer(), "ended");
}

class HeldProgram : public qlm::testing::TestFolder {};

// Between the check and the start another process may try to change the program: while it
// is held, writing, renaming and removing it are refused, and what starts is the file that
// was checked. Once it is let go, the same requests go through.
TEST_F(HeldProgram, NobodyElseChangesItUntilItHasStarted) {
    fs::path program = dir_ / "held é.exe";
    fs::path aside = dir_ / "aside.exe";
    fs::copy_file(child_program(), program);
    std::optional<HeldFile> held;
    auto opened = HeldFile::open(program);
    ASSERT_TRUE(opened) << opened.error().message();
    held.emplace(std::move(*opened));
    auto checked = read_regular_file(program, 64 << 20);  // what the check reads, by another open
    ASSERT_TRUE(checked);

    const std::string refused = "refused:" + std::to_string(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ask_child({"write", utf8(program)}), refused);
    EXPECT_EQ(ask_child({"rename", utf8(program), utf8(aside)}), refused);
    EXPECT_FALSE(remove_file(program)) << "not even by ourselves";
    auto writer = File::open_or_create(program, 0644);
    EXPECT_FALSE(writer) << "a second open for writing is refused here too";

    ChildReport report;
    auto child = start_process(*held, report.arguments({"self"}), {}, ChildInput::Inherit);
    ASSERT_TRUE(child) << child.error().message();
    EXPECT_EQ(report.answer(), utf8(program));
    EXPECT_EQ(read_regular_file(program, 64 << 20), *checked) << "the started file is the checked one";

    held.reset();
    EXPECT_EQ(ask_child({"write", utf8(program)}), "written");
    EXPECT_EQ(ask_child({"rename", utf8(program), utf8(aside)}), "renamed");
}

// The other side: a file that someone holds open for writing is not taken for a check.
TEST_F(HeldProgram, CannotBeHeldWhileSomeoneMayWriteIt) {
    fs::path program = dir_ / "game.exe";
    fs::copy_file(child_program(), program);
    {
        auto writer = File::open_or_create(program, 0644);
        ASSERT_TRUE(writer);
        auto held = HeldFile::open(program);
        ASSERT_FALSE(held);
        EXPECT_EQ(held.error(), std::errc::device_or_resource_busy);
    }
    EXPECT_TRUE(HeldFile::open(program));
}

class FileLock : public qlm::testing::TestFolder {};

TEST_F(FileLock, HeldAgainstAnotherProcessUntilClosedAndReadsStayOpen) {
    fs::path path = dir_ / "artifact.part";
    auto file = File::open_or_create(path, 0644);
    ASSERT_TRUE(file);
    const std::string bytes = "partial bytes";
    ASSERT_TRUE(file->write_all(std::as_bytes(std::span(bytes))));
    ASSERT_TRUE(file->try_lock_exclusive());
    EXPECT_EQ(ask_child({"lock", utf8(path)}), "busy");
    // Unlike a lock on the file's own bytes, this one leaves readers alone.
    EXPECT_EQ(read_regular_file(path, 100), bytes);
    EXPECT_TRUE(file->is_at(path));
    ASSERT_TRUE(rename_replace(path, dir_ / "artifact.bin")) << "renamed while open and locked";
    EXPECT_FALSE(file->is_at(path));
    EXPECT_TRUE(file->is_at(dir_ / "artifact.bin"));
    EXPECT_EQ(ask_child({"lock", utf8(dir_ / "artifact.bin")}), "busy");
    ASSERT_TRUE(file->close());
    EXPECT_EQ(ask_child({"lock", utf8(dir_ / "artifact.bin")}), "locked");
}

}  // namespace
}  // namespace qlm::platform
