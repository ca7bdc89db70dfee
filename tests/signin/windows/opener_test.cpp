// The Windows opener as the shell sees it: which verb it asks for, and what its answer of 32
// or less does.
#include "platform/browser.h"

#include "support/devserver.h"
#include "support/waiting.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace qlm::signin {
namespace {

using namespace std::chrono_literals;

bool set_class_value(const std::wstring& key, const std::wstring& value) {
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// A file type of this process only, whose class names "launch" its default verb and has an
// "open" verb beside it; each verb's command appends its name to `verbs` and exits with 3.
class TwoVerbFileType {
public:
    explicit TwoVerbFileType(const std::filesystem::path& verbs) {
        const std::wstring id = std::to_wstring(GetCurrentProcessId());
        extension_ = L".qlmverbs" + id;
        class_name_ = L"qlm.verbs" + id;
        wchar_t system[MAX_PATH];
        GetSystemDirectoryW(system, MAX_PATH);
        auto command = [&](const wchar_t* verb) {
            return std::wstring(system) + L"\\cmd.exe /c (echo " + verb + L">>\"" + verbs.wstring() + L"\") & exit 3";
        };
        made_ = set_class_value(extension_, class_name_) && set_class_value(class_name_ + L"\\shell", L"launch") &&
                set_class_value(class_name_ + L"\\shell\\launch\\command", command(L"launch")) &&
                set_class_value(class_name_ + L"\\shell\\open\\command", command(L"open"));
    }
    TwoVerbFileType(const TwoVerbFileType&) = delete;
    TwoVerbFileType& operator=(const TwoVerbFileType&) = delete;
    ~TwoVerbFileType() {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, extension_.c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, class_name_.c_str());
    }
    bool made() const { return made_; }
    const std::wstring& extension() const { return extension_; }

private:
    std::wstring extension_, class_name_;
    bool made_ = false;
};

// The default verb is the one the address's class calls its own, and the shell's answer is
// the whole result. Wine runs "open" for every
// URL whatever its scheme names, so the verb shows on a file of a type whose default is
// "launch": asked for the default (a null verb), the shell runs "launch"; asked for "open",
// it would run the other.
TEST(BrowserSignInOpening, ShellRunsTheDefaultVerbOfWhatItOpens) {
    test::TempDir dir;
    const auto verbs = dir.path() / "verbs.txt";
    TwoVerbFileType type(verbs);
    ASSERT_TRUE(type.made()) << "cannot register the test's file type";
    const auto page = dir.path() / (L"page" + type.extension());
    std::FILE* made = _wfopen(page.c_str(), L"wb");
    ASSERT_NE(made, nullptr);
    std::fclose(made);

    auto u8 = page.u8string();
    auto launch = platform::open_in_browser(std::string(u8.begin(), u8.end()));
    ASSERT_TRUE(launch) << launch.error().message();
    EXPECT_EQ(launch->poll(), platform::BrowserStatus::Succeeded);
    auto verb = test::first_line_of(verbs).value_or("(no verb ran)");
    if (verb.ends_with('\r')) verb.pop_back();  // cmd's echo ends its line with CR LF
    EXPECT_EQ(verb, "launch");
    // What the shell started ends with 3: no concern of ours once the shell has answered.
    EXPECT_EQ(launch->poll(), platform::BrowserStatus::Succeeded);
}

// The shell's own failures, each a real answer of 32 or less: a scheme that no program is
// registered for (31) and a registered program that is not there (2).
TEST(BrowserSignInOpening, ShellThatCannotOpenIsAFailure) {
    const std::string missing_scheme = "qlm-missing-" + std::to_string(GetCurrentProcessId());
    const std::wstring scheme(missing_scheme.begin(), missing_scheme.end());
    ASSERT_TRUE(set_class_value(scheme, L"URL:missing browser"));
    RegSetKeyValueW(HKEY_CLASSES_ROOT, scheme.c_str(), L"URL Protocol", REG_SZ, L"", sizeof(wchar_t));
    ASSERT_TRUE(set_class_value(scheme + L"\\shell\\open\\command", L"C:\\nowhere\\browser.exe \"%1\""));
    const std::string missing = missing_scheme + "://accounts.example/login";
    for (const std::string& address : {std::string("qlm-nobody-opens-this://accounts.example/login"), missing}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(platform::open_in_browser(address));
    }
    RegDeleteTreeW(HKEY_CLASSES_ROOT, scheme.c_str());
}

}  // namespace
}  // namespace qlm::signin
