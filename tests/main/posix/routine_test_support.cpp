// Windows through xdotool (package xdotool).
#include "main/routine_test_support.h"

#include <cstdio>
#include <cstdlib>

namespace qlm::test {

std::optional<DesktopWindow> DesktopWindow::find(const std::string& title) {
    std::string command = "xdotool search --name '^" + title + "$' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    unsigned long long id = 0;
    bool found = std::fscanf(pipe, "%llu", &id) == 1;
    pclose(pipe);
    if (!found) return std::nullopt;
    return DesktopWindow(id);
}

namespace {

bool xdotool(const char* command, std::uint64_t id) {
    std::string line = std::string("xdotool ") + command + " " + std::to_string(id);
    return std::system(line.c_str()) == 0;
}

}  // namespace

bool DesktopWindow::hide(Hiding way) const {
    return xdotool(way == Hiding::Unmap ? "windowunmap" : "windowminimize", id_);
}

bool DesktopWindow::show(Hiding way) const {
    return xdotool(way == Hiding::Unmap ? "windowmap" : "windowactivate", id_);
}

}  // namespace qlm::test
