#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <thread>

#ifdef __linux__
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace qlm::platform {

#ifdef __linux__

namespace {

// Waits for the child on a detached thread, so an exited child never lingers as a zombie
// while the launcher runs on (a failed hand-over, say).
void reap_in_background(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the child is collected by init once the launcher exits.
    }
}

std::vector<std::string> merged_environment(std::span<const EnvironmentEntry> extra) {
    std::vector<std::string> result;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        for (const auto& x : extra) {
            if (entry.size() > x.name.size() && entry.starts_with(x.name) && entry[x.name.size()] == '=') {
                replaced = true;
                break;
            }
        }
        if (!replaced) result.emplace_back(entry);
    }
    for (const auto& x : extra) result.push_back(x.name + "=" + x.value);
    return result;
}

}  // namespace

StartedChild::StartedChild(StartedChild&& other) noexcept : pid_(other.pid_), input_(other.input_) {
    other.pid_ = -1;
    other.input_ = -1;
}

StartedChild::~StartedChild() { close_input(); }

bool StartedChild::write_input_once(std::span<const char> bytes) {
    if (input_ < 0) return false;
    // Block SIGPIPE for this thread around the write and swallow a pending one, so a child
    // that closed its input cannot kill the launcher.
    sigset_t pipe_set, old_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    ssize_t n;
    do {
        n = ::write(input_, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    int saved = errno;
    timespec zero{};
    while (sigtimedwait(&pipe_set, nullptr, &zero) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
    errno = saved;
    return n >= 0 && static_cast<std::size_t>(n) == bytes.size();
}

void StartedChild::close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

std::expected<StartedChild, std::error_code> start_process(const std::filesystem::path& program,
                                                           std::span<const std::string> arguments,
                                                           std::span<const EnvironmentEntry> extra,
                                                           ChildInput input) {
    int pipe_fds[2] = {-1, -1};
    if (input == ChildInput::Pipe && pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    auto close_pipe = [&] {
        for (int fd : pipe_fds)
            if (fd >= 0) ::close(fd);
    };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input == ChildInput::Pipe) posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    // Libraries open descriptors we cannot mark close-on-exec (curl's wake-up pair, say);
    // a game or launcher must inherit nothing beyond its three standard streams.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::string program_text = program.string();
    std::vector<char*> argv;
    argv.push_back(program_text.data());
    std::vector<std::string> args(arguments.begin(), arguments.end());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = merged_environment(extra);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, program_text.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        close_pipe();
        return std::unexpected(std::error_code(rc, std::generic_category()));
    }
    reap_in_background(pid);
    int write_end = -1;
    if (input == ChildInput::Pipe) {
        ::close(pipe_fds[0]);
        write_end = pipe_fds[1];
    }
    return StartedChild(pid, write_end);
}

std::optional<std::filesystem::path> current_executable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || path.empty()) return std::nullopt;
    return path;
}

#else
#error "process: no implementation for this platform yet"
#endif

}  // namespace qlm::platform
