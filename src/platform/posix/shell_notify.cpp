// Linux desktops need no call; only a test build's log is written.
#include "platform/backend/desktop.h"

#include <cstdio>

namespace qlm::platform::detail {

void tell_desktop(const ShellNotification&) {}

void append_to_notify_log(const std::filesystem::path& log, const ShellNotification& n) {
    // "e": a child started meanwhile by another thread must not inherit the descriptor.
    std::FILE* f = std::fopen(log.c_str(), "ae");
    if (!f) return;
    if (n.change == ShellChange::Renamed)
        std::fprintf(f, "rename\t%s\t%s\n", n.path.c_str(), n.new_path.c_str());
    else
        std::fprintf(f, "update\t%s\n", n.path.c_str());
    std::fclose(f);
}

}  // namespace qlm::platform::detail
