// Wine's winebrowser runs the program named in HKCU\Software\Wine\WineBrowser "Browsers"
// with the address. The value is one for the whole Wine prefix, and winebrowser passes
// nothing of this process's environment on, so a scripted browser holds a mutex of the
// prefix while its own script is the one named there. winebrowser does not wait for its
// browser, so the script's exit status never comes back.
#include "support/scripted_browser.h"

#include "platform/wide.h"
#include "wine.h"

#include <windows.h>

#include <fstream>
#include <stdexcept>

namespace qlm::test {

namespace {

HANDLE browser_mutex() {
    static HANDLE mutex = CreateMutexW(nullptr, FALSE, L"qlm-test-scripted-browser");
    return mutex;
}

bool name_browser(const std::wstring& command) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", L"Browsers", REG_SZ, command.c_str(),
                           static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

ScriptedBrowser::ScriptedBrowser(int exit_status, bool stays_open) {
    // A test of another program may hold it for the length of its test.
    DWORD waited = browser_mutex() ? WaitForSingleObject(browser_mutex(), 120000) : WAIT_FAILED;
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        throw std::runtime_error("the scripted browser stayed taken by another test");
    std::string wait;
    // No FIFO to block on here: the script looks for the file that close() makes.
    if (stays_open)
        wait = "while [ ! -e " + wine::quoted(wine::unix_path(dir_.path()) + "/window") + " ]; do sleep 0.02; done\n";
    std::ofstream(dir_.path() / "browser", std::ios::binary)
        << script(wine::unix_path(dir_.path()) + "/url", wait, exit_status);
    if (!name_browser(L"/bin/sh " + platform::widen(wine::unix_path(dir_.path() / "browser")))) {
        ReleaseMutex(browser_mutex());
        throw std::runtime_error("cannot name the scripted browser to Wine");
    }
}

ScriptedBrowser::~ScriptedBrowser() {
    name_browser(L"/bin/false");
    ReleaseMutex(browser_mutex());
}

void ScriptedBrowser::close() const { std::ofstream(dir_.path() / "window").close(); }

}  // namespace qlm::test
