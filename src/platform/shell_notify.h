// Telling the desktop shell that a file it may show (the player's launcher) was renamed or
// changed. Linux desktops need no such call; the events go to an observer that tests set,
// and, for tests across processes, to the file named by QLM_SHELL_NOTIFY_LOG when set in
// a test build (QLM_TEST_HOOKS); a player's build writes no such file.
#pragma once

#include <filesystem>
#include <functional>

namespace qlm::platform {

enum class ShellChange { Renamed, Updated };

struct ShellNotification {
    ShellChange change;
    std::filesystem::path path;
    std::filesystem::path new_path;  // for Renamed only
};

// Reports one change.
void notify_shell(const ShellNotification& notification);

// Routes every later notification to `observer` as well (empty function: stop).
void set_shell_observer(std::function<void(const ShellNotification&)> observer);

}  // namespace qlm::platform
