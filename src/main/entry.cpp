#include "main/entry.h"

#include "build_settings.h"
#include "main/launcher_routine.h"
#include "platform/signals.h"
#include "screen/resources.h"
#include "updates/self_update.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qlm::main {

shell::WindowConfig launcher_window_config(WindowSize size) {
    shell::WindowConfig config;
    config.title = std::string(WINDOW_TITLE);
    config.width = size.width;
    config.height = size.height;
    config.resizable = true;
    config.high_dpi = true;
    config.samples = 4;
    config.software_samples = 1;  // a software renderer fills each sample of the window on the CPU
    config.vsync = true;
    config.icons = screen::launcher_icons();
    return config;
}

ServiceProfile product_service_profile() {
    return {.game_server_url = std::string(build::GAME_SERVER_URL),
            .account_url = std::string(build::ACCOUNT_URL),
            .ca_pem = std::string(build::service_ca_certificate()),
            .kind = ServiceKind::product};
}

ServiceProfile local_sign_in_test_profile() {
    ServiceProfile profile = product_service_profile();
    profile.kind = ServiceKind::local_sign_in_test;
    profile.local_sign_in_url = std::string(LOCAL_SIGN_IN_TEST_BASE);
    return profile;
}

ServiceProfile make_service_profile() {
    return build::LOCAL_SIGN_IN_TEST ? local_sign_in_test_profile() : product_service_profile();
}

int run_entry(std::span<const std::string> arguments, const EntryServices& services) {
    std::string first = arguments.empty() ? std::string() : arguments.front();
    // Only a launcher the player started by hand hands over; a relaunch or a tool never does.
    if (first.empty() && services.hand_off()) return 0;
    return services.run(launcher_window_config(window_size_for(arguments)), std::move(first));
}

namespace {

int run_in_window(const shell::WindowConfig& config, std::string argument, const FailureReport& report) {
    LauncherRoutine routine(std::move(argument), make_service_profile());
    auto ran = shell::run_window(config, [&routine] { return routine.frame(); });
    if (!ran) {
        const std::string message = "cannot open the window: " + ran.error();
        std::fprintf(stderr, "quellmoor-launcher: %s\n", message.c_str());
        if (report) report(message);
        return 1;
    }
    return routine.exit_status();
}

}  // namespace

int run_launcher(int argc, char** argv, const FailureReport& report) {
    platform::ignore_broken_pipes();
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 1));
    auto run = [&report](const shell::WindowConfig& config, std::string argument) {
        return run_in_window(config, std::move(argument), report);
    };
    return run_entry(arguments, {updates::hand_off_to_installed_launcher, run});
}

}  // namespace qlm::main
