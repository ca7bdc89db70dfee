#include "platform/process.h"

#include "spawn.h"
#include "unique_fd.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define QLM_LEAK_CHECK 1
#endif

#include <fcntl.h>
#include <unistd.h>
extern char** environ;

namespace qlm::platform {

struct StartedChild::Native {
    detail::UniqueFd input;  // invalid without a pipe or once closed
};

namespace {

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

StartedChild::StartedChild(std::unique_ptr<Native> native) : native_(std::move(native)) {}
StartedChild::StartedChild(StartedChild&& other) noexcept = default;
StartedChild::~StartedChild() = default;

bool StartedChild::write_input_once(std::span<const char> bytes) {
    if (!native_ || !native_->input.valid()) return false;
    int input = native_->input.get();
    // Block SIGPIPE for this thread around the write and swallow a pending one, so a child
    // that closed its input cannot kill the launcher.
    sigset_t pipe_set, old_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    ssize_t n;
    do {
        n = ::write(input, bytes.data(), bytes.size());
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
    if (native_) native_->input.reset();
}

std::expected<StartedChild, std::error_code> start_process(const std::filesystem::path& program,
                                                           std::span<const std::string> arguments,
                                                           std::span<const EnvironmentEntry> extra,
                                                           ChildInput input) {
    detail::UniqueFd read_end, write_end;
    if (input == ChildInput::Pipe) {
        int pipe_fds[2] = {-1, -1};
        if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
        read_end = detail::UniqueFd(pipe_fds[0]);
        write_end = detail::UniqueFd(pipe_fds[1]);
    }
    std::vector<std::string> environment = merged_environment(extra);
    detail::SpawnRequest request{program.string(), false, {arguments.begin(), arguments.end()}, &environment,
                                 input == ChildInput::Pipe ? detail::SpawnInput::Descriptor : detail::SpawnInput::Inherit,
                                 read_end.get()};
    auto pid = detail::spawn(request);
    // The child holds its own copy of the read end; ours would keep the pipe open forever.
    read_end.reset();
    if (!pid) return std::unexpected(pid.error());
    detail::reap_in_background(*pid);
    return StartedChild(std::make_unique<StartedChild::Native>(std::move(write_end)));
}

std::optional<std::filesystem::path> current_executable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || path.empty()) return std::nullopt;
    return path;
}

void end_process(int status) {
    std::fflush(nullptr);
#ifdef QLM_LEAK_CHECK
    __lsan_do_leak_check();
#endif
    // _exit rather than _Exit: the thread checker hooks this one to report at the end.
    _exit(status);
}

}  // namespace qlm::platform
