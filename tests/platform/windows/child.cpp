// Started by the process tests: does what its arguments ask and sends the answer to the
// test's loopback port, so that the test waits for a connection, not for time to pass.
//   child <port> args ARG...     the arguments as received, separated by U+001F
//   child <port> scan PORT NAME  which of its handles is a socket bound to PORT or a file
//                                whose name ends in NAME: what it inherited
//   child <port> stdin           the hand-over line read from standard input
//   child <port> env NAME        the variable and the local data folder as this process sees them
//   child <port> lock PATH       whether an exclusive lock on PATH can be taken now
//   child <port> wait            reads standard input to its end first
//   child <port> write PATH      whether PATH opens for writing now ("written" or "refused:<error>")
//   child <port> rename FROM TO  whether FROM can be renamed to TO now ("renamed" or "refused:<error>")
//   child <port> self            the path of its own executable
#include "platform/env.h"
#include "platform/files.h"
#include "platform/standard_input.h"
#include "platform/wide.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

using qlm::platform::narrow;

std::string utf8(const std::filesystem::path& path) {
    auto text = path.u8string();
    return {text.begin(), text.end()};
}

// Handle values are small multiples of four; a child holds a few hundred at most.
std::string scan_handles(const wchar_t* port_text, std::wstring_view name) {
    auto port = static_cast<u_short>(std::wcstoul(port_text, nullptr, 10));
    std::string found;
    for (std::uintptr_t value = 4; value < 0x4000; value += 4) {
        sockaddr_in address{};
        int length = sizeof address;
        if (getsockname(static_cast<SOCKET>(value), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            ntohs(address.sin_port) == port)
            found += "socket;";
        wchar_t path[1024];
        DWORD n = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(value), path, 1024, FILE_NAME_NORMALIZED);
        if (n > 0 && n < 1024 && std::wstring_view(path, n).ends_with(name)) found += "file;";
    }
    return found.empty() ? "clean" : found;
}

std::string answer(int argc, wchar_t** argv) {
    std::wstring mode = argv[2];
    if (mode == L"args") {
        std::string joined;
        for (int i = 3; i < argc; ++i) {
            if (i > 3) joined += '\x1f';
            joined += narrow(argv[i]);
        }
        return joined;
    }
    if (mode == L"scan" && argc == 5) return scan_handles(argv[3], argv[4]);
    if (mode == L"stdin") {
        auto line = qlm::platform::read_standard_input_line(64);
        return line ? "line:" + *line : "none";
    }
    if (mode == L"env" && argc == 4) {
        auto name = narrow(argv[3]);
        auto value = qlm::platform::env_value(name.c_str());
        auto folder = qlm::platform::local_data_folder();
        return (value ? "value:" + *value : "unset") + ";" + (folder ? "folder:" + utf8(*folder) : "none");
    }
    if (mode == L"lock" && argc == 4) {
        auto file = qlm::platform::File::open_or_create(std::filesystem::path(argv[3]), 0644);
        if (!file) return "error:" + file.error().message();
        return file->try_lock_exclusive() ? "locked" : "busy";
    }
    if (mode == L"write" && argc == 4) {
        HANDLE file = CreateFileW(argv[3], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "refused:" + std::to_string(GetLastError());
        DWORD done = 0;
        bool written = WriteFile(file, "MZ", 2, &done, nullptr) && done == 2;
        CloseHandle(file);
        return written ? "written" : "refused:" + std::to_string(GetLastError());
    }
    if (mode == L"rename" && argc == 5) {
        if (!MoveFileExW(argv[3], argv[4], MOVEFILE_REPLACE_EXISTING)) return "refused:" + std::to_string(GetLastError());
        return "renamed";
    }
    if (mode == L"self") {
        wchar_t path[1024];
        DWORD n = GetModuleFileNameW(nullptr, path, 1024);
        return n > 0 && n < 1024 ? narrow(std::wstring(path, n)) : "unknown";
    }
    if (mode == L"wait") {
        char buffer[256];
        DWORD n = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n > 0) {
        }
        return "ended";
    }
    return "unknown request";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 3;
    std::string text = answer(argc, argv);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(std::wcstoul(argv[1], nullptr, 10)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 4;
    send(s, text.data(), static_cast<int>(text.size()), 0);
    closesocket(s);
    return 0;
}
