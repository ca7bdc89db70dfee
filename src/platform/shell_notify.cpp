#include "platform/shell_notify.h"

#include "platform/backend/desktop.h"
#include "platform/backend/test_hooks.h"

#include <mutex>

namespace qlm::platform {

namespace {

std::mutex observer_mutex;
std::function<void(const ShellNotification&)> observer_function;

}  // namespace

void notify_shell(const ShellNotification& notification) {
    detail::tell_desktop(notification);
    if (auto log = detail::notify_log()) detail::append_to_notify_log(*log, notification);
    std::scoped_lock lock(observer_mutex);
    if (observer_function) observer_function(notification);
}

void set_shell_observer(std::function<void(const ShellNotification&)> observer) {
    std::scoped_lock lock(observer_mutex);
    observer_function = std::move(observer);
}

}  // namespace qlm::platform
