#include "support/scripted_browser.h"

#include <thread>

namespace qlm::test {

std::string ScriptedBrowser::script(const std::string& recorded, const std::string& wait, int exit_status) {
    return "#!/bin/sh\nprintf '%s' \"$1\" > '" + recorded + ".part' && mv '" + recorded + ".part' '" + recorded +
           "'\n" + wait + "exit " + std::to_string(exit_status) + "\n";
}

std::string ScriptedBrowser::wait_for_url(std::chrono::milliseconds limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(dir_.path() / "url")) return read_text(dir_.path() / "url");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

bool ScriptedBrowser::opened() const { return std::filesystem::exists(dir_.path() / "url"); }

void ScriptedBrowser::forget_url() const { std::filesystem::remove(dir_.path() / "url"); }

}  // namespace qlm::test
