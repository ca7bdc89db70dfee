// Children through posix_spawn, their input a pipe that the test fills and closes.
#include "support/child.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qlm::test {

struct Child::Native {
    pid_t pid = -1;
    std::optional<int> status;
};

namespace {

int decoded(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Our environment with `changes` set.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : changes) replaced = replaced || entry.starts_with(name + "=");
        if (!replaced) out.emplace_back(entry);
    }
    for (const auto& [name, value] : changes) out.push_back(name + "=" + value);
    return out;
}

}  // namespace

Child::Child(std::unique_ptr<Native> native) : native_(std::move(native)) {}
Child::Child(Child&& other) noexcept = default;
Child::~Child() {
    if (!native_ || native_->status) return;
    kill();
    wait_for(std::chrono::seconds(5));
}

std::expected<Child, std::string> Child::start(const std::vector<std::string>& argv, const ChildOptions& options) {
    int fds[2];
    // Not blocking: a text larger than the pipe's buffer is refused instead of waiting for a
    // reader that does not exist yet.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    ssize_t written = write(fds[1], options.input.data(), options.input.size());
    close(fds[1]);
    if (written != static_cast<ssize_t>(options.input.size())) {
        close(fds[0]);
        return std::unexpected("the input does not fit a pipe");
    }
    auto sink = [](const std::filesystem::path& path) {
        return path.empty() ? std::string("/dev/null") : path.string();
    };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, sink(options.output).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, sink(options.error).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> environment = environment_with(options.environment);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    auto native = std::make_unique<Native>();
    int rc = posix_spawn(&native->pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) return std::unexpected("cannot start " + argv[0] + ": " + std::strerror(rc));
    return Child(std::move(native));
}

std::optional<int> Child::wait_for(std::chrono::milliseconds limit) {
    if (native_->status) return native_->status;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(native_->pid, &status, WNOHANG);
        if (done == native_->pid) return native_->status = decoded(status);
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Child::request_close() {
    if (!native_->status) ::kill(native_->pid, SIGTERM);
}

void Child::kill() {
    if (!native_->status) ::kill(native_->pid, SIGKILL);
}

std::optional<std::uint64_t> Child::display_process_id() const { return static_cast<std::uint64_t>(native_->pid); }

bool child_windows_follow_display_variable() { return true; }

}  // namespace qlm::test
