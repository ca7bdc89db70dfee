// On Windows a name is UTF-16: the pair converts as the system does, with U+FFFD in place
// of what does not convert, where the library's own conversion throws.
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace qlm::platform {
namespace {

TEST(PathTextOnWindows, TheUtf16IsTheSystemsOwn) {
    struct Case { const char* utf8; std::wstring utf16; };
    const Case cases[] = {
        {"Jos\xC3\xA9", L"Jos\u00E9"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", L"\u6771\u4EAC"},
        {"\xF0\x9F\xA7\x99", L"\xD83E\xDDD9"},
        {"Jos\xE9", L"Jos\uFFFD"},
        {"\xFF", L"\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(path_from_utf8(c.utf8).native(), c.utf16) << c.utf8;
}

TEST(PathTextOnWindows, AnUnpairedSurrogateComesBackAsTheReplacementCharacter) {
    // A name that NTFS holds but that is no valid UTF-16; path::string() would throw on it.
    EXPECT_EQ(utf8_from_path(std::filesystem::path(std::wstring(L"a\xD800z"))), "a\xEF\xBF\xBDz");
    EXPECT_EQ(utf8_from_path(std::filesystem::path(std::wstring(L"\xDC00"))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qlm::platform
