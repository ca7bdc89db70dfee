// load_appearance end to end: a real settings file in a temporary settings root, through
// the appearance line rule and the record's parser.
#include "appearance/load_appearance.h"
#include "settings/settings_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace qlm::appearance {
namespace {


using qlm::testing::SettingsFolder;

constexpr Appearance kDefault{2, 0, 1, 0, 0, 0, 0, 0, 0};

struct FileCase {
    const char* name;
    std::string_view text;
    Appearance expected;
};

const FileCase kFiles[] = {
    {"largest value of every field", "appearance=7,5,7,3,7,4,7,4,7\n", {7, 5, 7, 3, 7, 4, 7, 4, 7}},
    {"one past every limit", "appearance=8,6,8,4,8,5,8,5,8\n", kDefault},
    {"plus, junk, empty, out of range", "appearance=+3,x,,4\n", {3, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"leading space", "appearance= 3\n", kDefault},
    {"trailing space", "appearance=3 \n", kDefault},
    {"twenty-digit token", "appearance=18446744073709551619,1\n", {2, 1, 1, 0, 0, 0, 0, 0, 0}},
    {"largest u64 is only out of range", "appearance=18446744073709551615,4\n", {2, 4, 1, 0, 0, 0, 0, 0, 0}},
    {"later line wins", "appearance=1\nsound=on\nappearance=4,2\n", {4, 2, 1, 0, 0, 0, 0, 0, 0}},
    {"empty value", "appearance=5\nappearance=\n", kDefault},
    {"capital A ignored", "appearance=5\nAppearance=1\n", {5, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"space before the key ignored", " appearance=6\n", kDefault},
    {"crlf lines", "appearance=6,1,2,3,4,0,5,2,7\r\nvolume=1\r\n", {6, 1, 2, 3, 4, 0, 5, 2, 7}},
    {"no final line feed", "volume=1\nappearance=0,0,0,0,0,0,0,0,1", {0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"tokens after the ninth ignored", "appearance=1,1,1,1,1,1,1,1,1,9,x\n", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"no key line", "volume=3\nname=Wizard\n", kDefault},
};

TEST_F(SettingsFolder, LoadAppearanceReadsTheLastKeyLine) {
    for (const auto& c : kFiles) {
        write_settings("Quellmoor", c.text);
        EXPECT_EQ(load_appearance(), c.expected) << c.name;
    }
}

TEST_F(SettingsFolder, LoadAppearanceWithoutAnyFileIsTheDefault) {
    EXPECT_EQ(load_appearance(), kDefault);
    unset_env("APPDATA");
    unset_env("XDG_CONFIG_HOME");
    unset_env("HOME");
    EXPECT_EQ(load_appearance(), kDefault);
}

TEST_F(SettingsFolder, LoadAppearanceFallsBackToTheLegacyFolderOnlyWhenNotFound) {
    write_settings("Ostwick", "appearance=6\n");
    EXPECT_EQ(load_appearance().skin, 6u);

    // An existing but unreadable current file gives the default, not the legacy look.
    write_settings("Quellmoor", "appearance=1\n\xFF\n");
    EXPECT_EQ(load_appearance(), kDefault);

    write_settings("Quellmoor", "appearance=1\n");
    EXPECT_EQ(load_appearance().skin, 1u);
}

TEST_F(SettingsFolder, LoadAppearanceUsesTheXdgFallbackWhenAppdataIsUnset) {
    unset_env("APPDATA");
    set_env("XDG_CONFIG_HOME", root().string());
    write_settings("Quellmoor", "appearance=4\n");
    EXPECT_EQ(load_appearance().skin, 4u);
}

}  // namespace
}  // namespace qlm::appearance
