// xdg-open takes $BROWSER when no desktop is named, so DISPLAY and the desktop variables go.
#include "support/scripted_browser.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace qlm::test {

ScriptedBrowser::ScriptedBrowser(int exit_status, bool stays_open) {
    auto browser = dir_.path() / "browser";
    std::string wait;
    if (stays_open) {
        mkfifo((dir_.path() / "window").c_str(), 0600);
        wait = "read _ < '" + (dir_.path() / "window").string() + "'\n";
    }
    std::ofstream(browser) << script((dir_.path() / "url").string(), wait, exit_status);
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    setenv("BROWSER", browser.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DESKTOP_SESSION");
}

ScriptedBrowser::~ScriptedBrowser() { unsetenv("BROWSER"); }

void ScriptedBrowser::close() const { std::ofstream(dir_.path() / "window").close(); }

}  // namespace qlm::test
