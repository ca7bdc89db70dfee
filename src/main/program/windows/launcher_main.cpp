// The launcher's entry on Windows: the wide command line becomes UTF-8 arguments, and a
// launcher that cannot open its window says so in a message box, as a windowed program
// has no console to write to.
#include "main/entry.h"
#include "main/launcher_state.h"
#include "platform/process.h"
#include "platform/wide.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

void show_failure(const std::string& message) {
    using qlm::platform::widen;
    const std::wstring text = widen("Quellmoor Launcher could not start: " + message);
    MessageBoxW(nullptr, text.c_str(), widen(qlm::main::WINDOW_TITLE).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace

// Ended, not returned from, for the same reason as on every system: the worker and hub
// threads may still run.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(qlm::platform::narrow(argv[i]));
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    qlm::platform::end_process(qlm::main::run_launcher(argc, pointers.data(), show_failure));
}
