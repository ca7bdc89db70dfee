#include "platform/shell_notify.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qlm::platform {

namespace {

std::mutex observer_mutex;
std::function<void(const ShellNotification&)> observer_function;

void append_to_log(const ShellNotification& n) {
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

}  // namespace

void notify_shell(const ShellNotification& notification) {
    append_to_log(notification);
    std::scoped_lock lock(observer_mutex);
    if (observer_function) observer_function(notification);
}

void set_shell_observer(std::function<void(const ShellNotification&)> observer) {
    std::scoped_lock lock(observer_mutex);
    observer_function = std::move(observer);
}

}  // namespace qlm::platform
