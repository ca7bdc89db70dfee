// Environment, standard input and loopback sockets as Windows shows them to this process.
#include "platform/env.h"
#include "platform/socket.h"
#include "platform/standard_input.h"
#include "platform/test_folder.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

// Sets a variable for one test and puts back what was there.
class Variable {
public:
    explicit Variable(const wchar_t* name) : name_(name) {
        wchar_t buffer[32768];
        DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
        if (n > 0 && n < 32768) saved_ = std::wstring(buffer, n);
    }
    ~Variable() { SetEnvironmentVariableW(name_, saved_ ? saved_->c_str() : nullptr); }
    void set(const wchar_t* value) { SetEnvironmentVariableW(name_, value); }

private:
    const wchar_t* name_;
    std::optional<std::wstring> saved_;
};

TEST(Environment, OnlyAnAbsoluteValueIsAFolder) {
    struct Case {
        const wchar_t* value;  // null: unset
        std::optional<fs::path> folder;
    };
    const Case cases[] = {
        {.value = L"C:\\users\\q\\AppData\\Local", .folder = fs::path(L"C:\\users\\q\\AppData\\Local")},
        {.value = L"C:\\users\\Zo\u00eb\\\u65e5\u672c", .folder = fs::path(L"C:\\users\\Zo\u00eb\\\u65e5\u672c")},
        {.value = L"", .folder = std::nullopt},
        {.value = L"AppData\\Local", .folder = std::nullopt},
        {.value = L"\\users\\q", .folder = std::nullopt},
        {.value = L"C:users\\q", .folder = std::nullopt},
        {.value = nullptr, .folder = std::nullopt},
    };
    Variable local(L"LOCALAPPDATA"), roaming(L"APPDATA"), xdg_data(L"XDG_DATA_HOME"), xdg_config(L"XDG_CONFIG_HOME"),
        home(L"HOME");
    for (auto* v : {&xdg_data, &xdg_config, &home}) v->set(nullptr);
    for (const auto& c : cases) {
        local.set(c.value);
        roaming.set(c.value);
        EXPECT_EQ(local_data_folder(), c.folder) << (c.value ? fs::path(c.value).string() : "unset");
        EXPECT_EQ(config_folder(), c.folder) << (c.value ? fs::path(c.value).string() : "unset");
    }
    local.set(L"");
    EXPECT_EQ(env_value("LOCALAPPDATA"), "") << "set but empty is not unset";
    local.set(L"C:\\Zo\u00eb");
    EXPECT_EQ(env_value("LOCALAPPDATA"), "C:\\Zo\xC3\xAB") << "read as UTF-8";
}

// Points standard input at `handle` for one test.
class StandardInput {
public:
    explicit StandardInput(HANDLE handle) : saved_(GetStdHandle(STD_INPUT_HANDLE)) { SetStdHandle(STD_INPUT_HANDLE, handle); }
    ~StandardInput() { SetStdHandle(STD_INPUT_HANDLE, saved_); }

private:
    HANDLE saved_;
};

TEST(StandardInputLine, FromAPipeNothingPastTheLineFeedIsTaken) {
    HANDLE read_end, write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    const std::string sent = "ticket\nrest";
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(write_end, sent.data(), static_cast<DWORD>(sent.size()), &n, nullptr));
    CloseHandle(write_end);
    {
        StandardInput input(read_end);
        EXPECT_EQ(read_standard_input_line(64), "ticket\n");
        EXPECT_EQ(read_standard_input_line(64), "rest") << "the writer gone is the end of the input";
        EXPECT_EQ(read_standard_input_line(64), "");
    }
    CloseHandle(read_end);
}

class StandardInputFile : public qlm::testing::TestFolder {};

TEST_F(StandardInputFile, AFileAndTheNullDeviceAreRead) {
    fs::path path = dir_ / "input.txt";
    std::ofstream(path, std::ios::binary) << "0123456789";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
        StandardInput input(file);
        EXPECT_EQ(read_standard_input_line(4), "0123") << "the limit";
    }
    CloseHandle(file);
    // NUL is a character device as a console is, but it has no console mode: read, and empty.
    HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(null_device, INVALID_HANDLE_VALUE);
    {
        StandardInput input(null_device);
        EXPECT_EQ(read_standard_input_line(64), "");
    }
    CloseHandle(null_device);
    {
        StandardInput input(nullptr);
        EXPECT_EQ(read_standard_input_line(64), std::nullopt) << "no standard input at all";
    }
}

// A plain Winsock client for the listener's far side.
SOCKET connect_to(std::uint16_t port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

TEST(Loopback, APolledListenerHandsOverConnectionsInWaitingMode) {
    auto listener = LoopbackListener::bind();
    ASSERT_TRUE(listener);
    ASSERT_FALSE(listener->set_non_blocking());
    auto none = listener->accept_pending();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
    auto port = listener->port();
    ASSERT_TRUE(port);

    SOCKET client = connect_to(*port);
    ASSERT_NE(client, INVALID_SOCKET);
    auto accepted = listener->accept_pending();
    ASSERT_TRUE(accepted && accepted->has_value());
    Connection connection = std::move(**accepted);
    // A connection left non-blocking would fail this read at once with "would block".
    ASSERT_FALSE(connection.set_read_timeout(std::chrono::milliseconds(20)));
    auto silent = connection.read_some(std::span<char>());
    EXPECT_EQ(silent, 0u);
    char buffer[16];
    auto timed_out = connection.read_some(buffer);
    ASSERT_FALSE(timed_out);
    EXPECT_EQ(timed_out.error(), std::errc::timed_out);

    ASSERT_EQ(send(client, "GET", 3, 0), 3);
    auto got = connection.read_some(buffer);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(buffer, *got), "GET");
    EXPECT_TRUE(connection.write_all("HTTP/1.1 200 OK\r\n"));
    closesocket(client);
    EXPECT_EQ(connection.read_some(buffer), 0u) << "the peer's close is the end of input";
}

TEST(Loopback, APortIsHeldByOneListenerOnly) {
    auto first = LoopbackListener::bind();
    ASSERT_TRUE(first);
    auto port = first->port();
    ASSERT_TRUE(port);
    // Even a socket that asks to share addresses cannot take it.
    SOCKET sharing = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL yes = TRUE;
    setsockopt(sharing, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(*port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(bind(sharing, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    closesocket(sharing);
    auto second = LoopbackListener::bind(*port);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), std::errc::address_in_use);
}

}  // namespace
}  // namespace qlm::platform
