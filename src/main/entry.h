// The process entry: the start-up hand-off, the window size and configuration, and the
// launcher routine run in the window until it closes.
#pragma once

#include "main/window_size.h"
#include "shell/window.h"

#include <functional>
#include <span>
#include <string>

namespace qlm::main {

// What the entry calls out to; the real ones are the self-update's hand-off and the shell.
struct EntryServices {
    // True when another launcher copy has taken over and this process must end.
    std::function<bool()> hand_off;
    // Opens the window and runs the launcher routine for `argument`; the exit status.
    std::function<int(const shell::WindowConfig& config, std::string argument)> run;
};

// The launcher window's configuration for `size`.
shell::WindowConfig launcher_window_config(WindowSize size);

// The entry's steps for the arguments after the program name; the process exit status.
int run_entry(std::span<const std::string> arguments, const EntryServices& services);

// main(): the real services.
int run_launcher(int argc, char** argv);

}  // namespace qlm::main
