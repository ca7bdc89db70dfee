// The backend's part of a shell notification: what the desktop is told, and how a line
// goes into the log that tests across processes read.
#pragma once

#include "platform/shell_notify.h"

#include <filesystem>

namespace qlm::platform::detail {

void tell_desktop(const ShellNotification& notification);

// Appends the notification to `log` as one line: "rename\tFROM\tTO" or "update\tPATH".
void append_to_notify_log(const std::filesystem::path& log, const ShellNotification& notification);

}  // namespace qlm::platform::detail
