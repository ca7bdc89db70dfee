#include "platform/process.h"

#include "files.h"  // this backend's File::Native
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

namespace {

// Starts `program`, running `executable` in its place when that is given; the write end of
// the child's input pipe, when it has one.
std::expected<detail::UniqueFd, std::error_code> start(const std::filesystem::path& program, std::string executable,
                                                   std::span<const std::string> arguments,
                                                   std::span<const EnvironmentEntry> extra, ChildInput input) {
    detail::UniqueFd read_end, write_end;
    if (input == ChildInput::Pipe) {
        int pipe_fds[2] = {-1, -1};
        if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
        read_end = detail::UniqueFd(pipe_fds[0]);
        write_end = detail::UniqueFd(pipe_fds[1]);
    }
    std::vector<std::string> environment = merged_environment(extra);
    detail::SpawnRequest request{program.native(), false, {arguments.begin(), arguments.end()}, &environment,
                                 input == ChildInput::Pipe ? detail::SpawnInput::Descriptor : detail::SpawnInput::Inherit,
                                 read_end.get()};
    auto pid = detail::spawn(request, executable);
    // The child holds its own copy of the read end; ours would keep the pipe open forever.
    read_end.reset();
    if (!pid) return std::unexpected(pid.error());
    detail::reap_in_background(*pid);
    return write_end;
}

// The name under which the child runs the held file itself: our descriptor, as our entry in
// /proc shows it. The child resolves that name while we still wait inside posix_spawn with
// the descriptor open, so the child itself inherits nothing of it. A script is started by
// its path instead: its interpreter opens the script by name once it runs, after we have
// let go.
std::expected<std::string, std::error_code> executable_of(const HeldFile& program) {
    int fd = detail::FileAccess::descriptor(program.file());
    if (fd < 0) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
    char start[2] = {};
    ssize_t n = ::pread(fd, start, sizeof start, 0);
    if (n < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    if (n == 2 && start[0] == '#' && start[1] == '!') return program.path().native();
    return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
}

}  // namespace

std::expected<StartedChild, std::error_code> start_process(const std::filesystem::path& program,
                                                           std::span<const std::string> arguments,
                                                           std::span<const EnvironmentEntry> extra,
                                                           ChildInput input) {
    auto input_end = start(program, {}, arguments, extra, input);
    if (!input_end) return std::unexpected(input_end.error());
    return StartedChild(std::make_unique<StartedChild::Native>(std::move(*input_end)));
}

std::expected<StartedChild, std::error_code> start_process(const HeldFile& program,
                                                           std::span<const std::string> arguments,
                                                           std::span<const EnvironmentEntry> extra,
                                                           ChildInput input) {
    auto executable = executable_of(program);
    if (!executable) return std::unexpected(executable.error());
    auto input_end = start(program.path(), std::move(*executable), arguments, extra, input);
    if (!input_end) return std::unexpected(input_end.error());
    return StartedChild(std::make_unique<StartedChild::Native>(std::move(*input_end)));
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
