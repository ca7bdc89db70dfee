// Linux desktops need no call; only the log is written.
#include "platform/backend/desktop.h"

#include <cstdio>
#include <cstdlib>

namespace qlm::platform::detail {

void tell_desktop(const ShellNotification& n) {
    const char* log = std::getenv("QLM_SHELL_NOTIFY_LOG");
    if (!log || log[0] != '/') return;
    std::FILE* f = std::fopen(log, "ae");
    if (!f) return;
    if (n.change == ShellChange::Renamed)
        std::fprintf(f, "rename\t%s\t%s\n", n.path.c_str(), n.new_path.c_str());
    else
        std::fprintf(f, "update\t%s\n", n.path.c_str());
    std::fclose(f);
}

}  // namespace qlm::platform::detail
