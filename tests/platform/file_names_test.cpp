// The program's UTF-8 text as paths and back, on real files in a temporary folder. The
// library's char8_t forms are the reference: they are UTF-8 on every system, where a plain
// string is the ANSI code page on Windows.
#include "platform/file_names.h"
#include "platform/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

std::string text_of(std::u8string_view utf8) { return {utf8.begin(), utf8.end()}; }

struct NameCase { const char* what; std::u8string_view utf8; };
constexpr NameCase kNames[] = {
    {"ASCII", u8"Quellmoor Launcher.exe"},
    {"Latin-1", u8"José"},
    {"outside every ANSI page", u8"東京"},
    {"mixed, with a space", u8"José 東京"},
    {"outside the BMP", u8"\U0001F9D9 wizard"},
    {"nested", u8"Zoë/東京/settings.txt"},
};

TEST(PathText, EachNameIsTheLibrarysUtf8PathAndComesBackUnchanged) {
    for (const auto& c : kNames) {
        const std::string text = text_of(c.utf8);
        const fs::path path = path_from_utf8(text);
        EXPECT_EQ(path, fs::path(c.utf8)) << c.what;
        EXPECT_EQ(path.native(), fs::path(c.utf8).native()) << c.what;
        EXPECT_EQ(utf8_from_path(path), text) << c.what;
        EXPECT_EQ(utf8_from_path(fs::path(c.utf8)), text) << c.what;
    }
}

TEST(PathText, EmptyTextIsTheEmptyPath) {
    EXPECT_TRUE(path_from_utf8("").empty());
    EXPECT_EQ(utf8_from_path(fs::path()), "");
}

class PathTextOnDisk : public testing::TestFolder {};

TEST_F(PathTextOnDisk, AFileMadeThroughThePairIsListedUnderItsOwnName) {
    // The folder a player named José or 小林 has, with a file in it.
    const std::string folder_text = utf8_from_path(dir_) + "/José 東京";
    const fs::path folder = path_from_utf8(folder_text);
    ASSERT_TRUE(fs::create_directory(folder));
    const fs::path file = path_from_utf8(folder_text + "/小林.txt");
    std::ofstream(file) << "appearance=1\n";

    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(dir_)) listed.push_back(utf8_from_path(entry.path().filename()));
    EXPECT_EQ(listed, std::vector<std::string>{"José 東京"});
    listed.clear();
    for (const auto& entry : fs::directory_iterator(fs::path(dir_) / fs::path(u8"José 東京")))
        listed.push_back(utf8_from_path(entry.path().filename()));
    EXPECT_EQ(listed, std::vector<std::string>{"小林.txt"});
    EXPECT_TRUE(fs::is_regular_file(dir_ / fs::path(u8"José 東京") / fs::path(u8"小林.txt")));
}

TEST(PathText, BrokenUtf8NeverThrows) {
    // A stray Latin-1 byte, a cut sequence, an encoded surrogate: each still gives a path,
    // whose text comes back without throwing either.
    for (const char* text : {"Jos\xE9", "\xE6\x9D", "\xED\xA0\x80", "\xFF"}) {
        fs::path path;
        ASSERT_NO_THROW(path = path_from_utf8(text)) << text;
        EXPECT_FALSE(path.empty());
        EXPECT_NO_THROW((void)utf8_from_path(path));
    }
}

}  // namespace
}  // namespace qlm::platform
