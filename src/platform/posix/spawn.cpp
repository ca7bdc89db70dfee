#include "spawn.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;

namespace qlm::platform::detail {

std::expected<int, std::error_code> spawn(const SpawnRequest& request, const std::string& executable) {
    std::vector<std::string> argument_text;
    argument_text.push_back(request.program);
    argument_text.insert(argument_text.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (auto& a : argument_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment_text;
    std::vector<char*> envp;
    if (request.environment) {
        environment_text = *request.environment;
        for (auto& e : environment_text) envp.push_back(e.data());
        envp.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    if (request.input == SpawnInput::DevNull)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (request.input == SpawnInput::Descriptor)
        posix_spawn_file_actions_adddup2(&actions, request.input_descriptor, STDIN_FILENO);
    // Libraries open descriptors we cannot mark close-on-exec (curl's wake-up pair, say);
    // a child must inherit nothing beyond its three standard streams.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The launcher ignores SIGPIPE for itself; its children get the default back.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    char** env = request.environment ? envp.data() : environ;
    const std::string& file = executable.empty() ? request.program : executable;
    int error = request.search_path ? posix_spawnp(&pid, file.c_str(), &actions, &attributes, argv.data(), env)
                                    : posix_spawn(&pid, file.c_str(), &actions, &attributes, argv.data(), env);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::unexpected(std::error_code(error, std::generic_category()));
    return pid;
}

void reap_in_background(int pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: init collects the child once the launcher exits.
    }
}

}  // namespace qlm::platform::detail
