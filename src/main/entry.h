// The process entry: the start-up hand-off, the window size and configuration, and the
// launcher routine run in the window until it closes.
#pragma once

#include "common/service_profile.h"
#include "main/window_size.h"
#include "shell/window.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace qlm::main {

// What the entry calls out to; the real ones are the self-update's hand-off and the shell.
struct EntryServices {
    // True when another launcher copy has taken over and this process must end.
    std::function<bool()> hand_off;
    // Opens the window and runs the launcher routine for `argument`; the exit status.
    std::function<int(const shell::WindowConfig& config, std::string argument)> run;
};

// Base of both the account pages and the sign-in service in the local sign-in test.
inline constexpr std::string_view LOCAL_SIGN_IN_TEST_BASE = "http://127.0.0.1:8080";

// The build's own services: its game server and account backend over HTTPS, trusting the
// embedded service CA only.
ServiceProfile product_service_profile();

// The local sign-in test: plain HTTP sign-in and log-out against LOCAL_SIGN_IN_TEST_BASE;
// updates (a resumed session) still go to the build's game server through the service client.
ServiceProfile local_sign_in_test_profile();

// The profile this build runs with (the local sign-in test is a build setting).
ServiceProfile make_service_profile();

// The launcher window's configuration for `size`.
shell::WindowConfig launcher_window_config(WindowSize size);

// The entry's steps for the arguments after the program name; the process exit status.
int run_entry(std::span<const std::string> arguments, const EntryServices& services);

// Tells the player why the launcher could not start (the window did not open).
using FailureReport = std::function<void(const std::string& message)>;

// main(): the real services. The failure goes to standard error, and to `report` as well
// where the system shows no console to a player.
int run_launcher(int argc, char** argv, const FailureReport& report = {});

}  // namespace qlm::main
