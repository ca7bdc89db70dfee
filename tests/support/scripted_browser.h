// A scripted browser that the launcher's opener starts (xdg-open through $BROWSER; under
// Wine, winebrowser through its registry hook): it records the address it was given and
// exits with `exit_status`; with `stays_open`, only once the test calls close().
#pragma once

#include "support/devserver.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace qlm::test {

class ScriptedBrowser {
public:
    explicit ScriptedBrowser(int exit_status = 0, bool stays_open = false);
    ScriptedBrowser(const ScriptedBrowser&) = delete;
    ScriptedBrowser& operator=(const ScriptedBrowser&) = delete;
    ~ScriptedBrowser();

    // The address the browser was opened with; empty when it was not within `limit`.
    std::string wait_for_url(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // Whether the browser has been opened (and has finished recording) by now.
    bool opened() const;

    // Lets a browser that stays open end (waits until one is there to be closed).
    void close() const;

    // Forgets the recorded address, so the next wait sees the next attempt's.
    void forget_url() const;

private:
    // The shell script that records `$1` into `recorded` and then waits as asked.
    static std::string script(const std::string& recorded, const std::string& wait, int exit_status);

    TempDir dir_;
};

}  // namespace qlm::test
