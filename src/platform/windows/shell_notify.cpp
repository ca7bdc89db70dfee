// Explorer caches what it shows of a file (the desktop shortcut's target, its icon): a
// replaced launcher is announced, or the old icon stays until the next log-in.
#include "platform/backend/desktop.h"

#include "platform/file_names.h"

#include <windows.h>
#include <shlobj.h>

#include <fstream>

namespace qlm::platform::detail {

void tell_desktop(const ShellNotification& n) {
    if (n.change == ShellChange::Renamed)
        SHChangeNotify(SHCNE_RENAMEITEM, SHCNF_PATHW, n.path.c_str(), n.new_path.c_str());
    else
        SHChangeNotify(SHCNE_UPDATEITEM, SHCNF_PATHW, n.path.c_str(), nullptr);
}

void append_to_notify_log(const std::filesystem::path& log, const ShellNotification& n) {
    std::ofstream out(log, std::ios::binary | std::ios::app);
    if (!out) return;
    auto text = [](const std::filesystem::path& p) { return utf8_from_path(p); };
    if (n.change == ShellChange::Renamed)
        out << "rename\t" << text(n.path) << '\t' << text(n.new_path) << '\n';
    else
        out << "update\t" << text(n.path) << '\n';
}

}  // namespace qlm::platform::detail
