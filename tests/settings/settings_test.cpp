// The settings file: where it is looked for, which failures fall back to the legacy folder,
// and which line is taken from it.
#include "settings/settings.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qlm::settings {
namespace {

namespace fs = std::filesystem;
using qlm::testing::SettingsFolder;

}  // namespace

// Found by argument-dependent lookup through SettingsError, so failures show text or error.
void PrintTo(const std::expected<std::string, SettingsError>& result, std::ostream* out) {
    if (result) *out << '"' << *result << '"';
    else *out << "error " << static_cast<int>(result.error());
}

namespace {

struct LineCase {
    const char* name;
    std::string_view text;
    std::optional<std::string_view> value;
};

const LineCase kLines[] = {
    {"single line", "appearance=1,2,3\n", "1,2,3"},
    {"later key line wins", "appearance=1\nvolume=3\nappearance=4,5\n", "4,5"},
    {"empty value counts", "appearance=7\nappearance=\n", ""},
    {"space before key", " appearance=1,2\n", std::nullopt},
    {"capital letter", "Appearance=1,2\n", std::nullopt},
    {"capital letter does not replace", "appearance=3\nAPPEARANCE=1\n", "3"},
    {"crlf lines", "volume=2\r\nappearance=6,1\r\nname=x\r\n", "6,1"},
    {"no final line feed", "volume=2\nappearance=5,5", "5,5"},
    {"carriage return not before a line feed stays", "appearance=5\r", "5\r"},
    {"key without equals sign", "appearance\n", std::nullopt},
    {"key in the middle of a line", "x=appearance=1\n", std::nullopt},
    {"no lines", "", std::nullopt},
    {"blank lines around", "\n\nappearance=2\n\n", "2"},
};

TEST(AppearanceLine, TakesTheLastLineThatBeginsWithTheKey) {
    for (const auto& c : kLines) {
        EXPECT_EQ(appearance_value(c.text), c.value) << c.name;
    }
}

TEST(Utf8, AcceptsWellFormedAndRejectsTheRest) {
    EXPECT_TRUE(is_valid_utf8("plain"));
    EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
    EXPECT_FALSE(is_valid_utf8("\xC3"));              // cut short
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(is_valid_utf8("\xE0\x80\xAF"));      // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\xFF"));
    EXPECT_FALSE(is_valid_utf8("a\x80z"));
}

TEST_F(SettingsFolder, PathUsesAppdataFirst) {
    set_env("APPDATA", root().string());
    set_env("XDG_CONFIG_HOME", (root() / "xdg").string());
    EXPECT_EQ(settings_path("Quellmoor"), root() / "Quellmoor" / "settings.txt");
    EXPECT_EQ(settings_path("Ostwick"), root() / "Ostwick" / "settings.txt");
}

TEST_F(SettingsFolder, EmptyOrRelativeVariablesCountAsUnset) {
    struct EnvCase {
        const char* appdata;
        const char* xdg;
        const char* home;
        std::optional<fs::path> expected;  // none: not found
    };
    // A value starting with "/" is taken under root(), which is absolute on every system
    // ("/xdg-abs" alone has no drive on Windows).
    auto u8root = root().u8string();
    const std::string base(u8root.begin(), u8root.end());
    auto placed = [&](const char* value) -> std::optional<std::string> {
        if (!value) return std::nullopt;
        return value[0] == '/' ? base + value : std::string(value);
    };
    const EnvCase cases[] = {
        {"", "/xdg-abs", nullptr, fs::path("/xdg-abs/Quellmoor/settings.txt")},
        {"relative/dir", nullptr, "/home-abs", fs::path("/home-abs/.config/Quellmoor/settings.txt")},
        {nullptr, "", "/h", fs::path("/h/.config/Quellmoor/settings.txt")},
        {nullptr, "rel", "", std::nullopt},
        {nullptr, nullptr, "rel", std::nullopt},
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        for (auto [name, value] : {std::pair{"APPDATA", c.appdata}, {"XDG_CONFIG_HOME", c.xdg}, {"HOME", c.home}}) {
            auto text = placed(value);
            set_or_unset(name, text ? text->c_str() : nullptr);
        }
        auto path = settings_path("Quellmoor");
        if (c.expected) {
            auto text = c.expected->u8string();
            fs::path expected(std::u8string(u8root) + text);
            ASSERT_TRUE(path.has_value()) << expected;
            EXPECT_EQ(*path, expected);
        } else {
            ASSERT_FALSE(path.has_value());
            EXPECT_EQ(path.error(), SettingsError::not_found);
        }
    }
}

TEST_F(SettingsFolder, ReadsTheCurrentFileBeforeTheLegacyOne) {
    write_settings("Quellmoor", "appearance=1\n");
    write_settings("Ostwick", "appearance=2\n");
    EXPECT_EQ(read_settings(), "appearance=1\n");
}

TEST_F(SettingsFolder, MissingCurrentFileFallsBackToLegacy) {
    write_settings("Ostwick", "appearance=2\n");
    EXPECT_EQ(read_settings(), "appearance=2\n");
    // The folder exists but the file does not: still a not-found failure.
    fs::create_directories(root() / "Quellmoor");
    EXPECT_EQ(read_settings(), "appearance=2\n");
}

TEST_F(SettingsFolder, NeitherFileGivesNotFound) {
    auto text = read_settings();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), SettingsError::not_found);
}

TEST_F(SettingsFolder, NoSettingsRootGivesNotFound) {
    unset_env("APPDATA");
    unset_env("XDG_CONFIG_HOME");
    unset_env("HOME");
    auto text = read_settings();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), SettingsError::not_found);
}

TEST_F(SettingsFolder, AnUnreadableCurrentFileDoesNotFallBack) {
    write_settings("Ostwick", "appearance=2\n");
    const fs::path current = root() / "Quellmoor" / "settings.txt";
    fs::create_directories(current.parent_path());

    struct UnreadableCase {
        const char* name;
        void (*make)(const fs::path&);
        SettingsError error;
    };
    const UnreadableCase cases[] = {
        {"not utf-8", [](const fs::path& p) { std::ofstream(p) << "appearance=1\n\xFF\xFE\n"; },
         SettingsError::not_utf8},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, SettingsError::not_regular_file},
        {"too large",
         [](const fs::path& p) { std::ofstream(p) << std::string(MAX_SETTINGS_BYTES + 1, 'a'); },
         SettingsError::too_large},
    };
    for (const auto& c : cases) {
        fs::remove_all(current);
        c.make(current);
        auto text = read_settings();
        ASSERT_FALSE(text.has_value()) << c.name;
        EXPECT_EQ(text.error(), c.error) << c.name;
    }
}

TEST_F(SettingsFolder, ReadsAFileOfExactlyTheBound) {
    std::string big(MAX_SETTINGS_BYTES, 'x');
    big.replace(0, 14, "appearance=3\n\n");
    write_settings("Quellmoor", big);
    auto text = read_settings();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), MAX_SETTINGS_BYTES);
}

}  // namespace
}  // namespace qlm::settings
