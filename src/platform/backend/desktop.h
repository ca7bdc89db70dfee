// The backend's part of a shell notification: what the desktop is told, and the log that
// tests across processes read (QLM_SHELL_NOTIFY_LOG).
#pragma once

#include "platform/shell_notify.h"

namespace qlm::platform::detail {

void tell_desktop(const ShellNotification& notification);

}  // namespace qlm::platform::detail
