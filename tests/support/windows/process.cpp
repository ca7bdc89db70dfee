// The stand-in is a Linux program, and Wine starts a Unix executable named to CreateProcessW
// as a native process (without a handle to it): the shell runs it, writes its process id or
// exit status into a file, and a folder on either side is the same through Wine's drive
// mapping. This works under Wine only, which is where these tests run.
#include "support/devserver.h"

#include <windows.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace qlm::test {

namespace {

using WineUnixName = char*(__cdecl*)(const wchar_t*);
using WineDosName = wchar_t*(__cdecl*)(const char*);

template <class F>
F wine_function(const char* name) {
    auto f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
    if (!f) throw std::runtime_error(std::string("not under Wine: no ") + name);
    return f;
}

// "C:\users\..." as the Linux side sees it.
std::string unix_path(const std::filesystem::path& path) {
    char* name = wine_function<WineUnixName>("wine_get_unix_file_name")(path.wstring().c_str());
    if (!name) throw std::runtime_error("no Unix name for " + path.string());
    std::string out(name);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

std::filesystem::path windows_path(const char* unix) {
    wchar_t* name = wine_function<WineDosName>("wine_get_dos_file_name")(unix);
    if (!name) throw std::runtime_error(std::string("no Windows name for ") + unix);
    std::filesystem::path out(name);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

bool is_windows_path(const std::string& text) {
    return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs `script` with /bin/sh on the Linux side; nothing waits for it.
bool start_shell(const std::string& script) {
    if (script.find('"') != std::string::npos) return false;
    std::wstring command = L"Z:\\bin\\sh -c \"";
    command += std::filesystem::path(script).wstring();
    command += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    if (process.hProcess) CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    return true;
}

// The command line for the shell: Windows paths among the arguments become Unix ones.
std::string shell_command(const std::vector<std::string>& argv) {
    std::string line = "exec";
    for (const auto& a : argv) line += " " + quoted(is_windows_path(a) ? unix_path(a) : a);
    return line;
}

// Waits for `path` to hold a whole line; the line, or nothing after `limit`.
std::optional<std::string> wait_for_line(const std::filesystem::path& path, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string text = read_text(path);
        if (!text.empty() && text.back() == '\n') return text.substr(0, text.size() - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

}  // namespace

TempDir::TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("qlm-test-" + std::to_string(random()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path devserver_path() { return windows_path(QLM_DEVSERVER_PATH); }

std::filesystem::path dev_keys_dir() { return windows_path(QLM_TEST_DEV_KEYS_DIR); }

int run_and_wait(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    auto status = log.string() + ".status";
    std::filesystem::remove(status);
    std::string script = "(" + shell_command(argv) + ") >>" + quoted(unix_path(log)) + " 2>&1; echo $? >" +
                         quoted(unix_path(status));
    if (!start_shell(script)) return -1;
    auto line = wait_for_line(status, std::chrono::seconds(120));
    return line ? std::stoi(*line) : -1;
}

std::expected<DevServer, std::string> DevServer::start(Options options) {
    TempDir root;
    auto port_file = root.path() / "port";
    auto pid_file = root.path() / "pid";
    std::vector<std::string> argv = {devserver_path().string(), "serve", "--keys", options.keys.string(),
                                     "--root", root.path().string(), "--port", "0", "--port-file", port_file.string()};
    if (!options.ticket.empty()) argv.insert(argv.end(), {"--ticket", options.ticket});
    if (options.admin) argv.push_back("--admin");
    for (const auto& knob : options.misbehave) argv.insert(argv.end(), {"--misbehave", knob});
    std::string script = "echo $$ >" + quoted(unix_path(pid_file)) + "; " + shell_command(argv) + " >>" +
                         quoted(unix_path(root.path() / "server.log")) + " 2>&1";
    if (!start_shell(script)) return std::unexpected("cannot start " + devserver_path().string());
    auto pid = wait_for_line(pid_file, std::chrono::seconds(20));
    auto port = wait_for_line(port_file, std::chrono::seconds(20));
    if (!pid || !port) return std::unexpected("qlm-devserver wrote no port file: " + read_text(root.path() / "server.log"));
    std::string ca = read_text(options.keys / "ca.pem");
    return DevServer(std::move(root), std::stoi(*pid), std::stoi(*port), std::move(ca), options.keys);
}

DevServer::~DevServer() {
    if (pid_ <= 0) return;
    // The server is no child of ours on the Linux side, so it is stopped, not waited for.
    TempDir scratch;
    run_and_wait({"/bin/kill", "-TERM", std::to_string(pid_)}, scratch.path() / "kill.log");
}

}  // namespace qlm::test
