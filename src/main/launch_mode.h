// What the first command-line argument asks the launcher to be: the ordinary launcher, the
// relaunched one after a self-update, or one of the screenshot tools.
#pragma once

#include <optional>
#include <string_view>

namespace qlm::main {

enum class LaunchMode {
    normal,          // intro, then the ordinary launcher
    resume,          // session on standard input, no intro
    studio_preview,  // one intro frame saved as a picture
    screen_preview,  // one staged launcher screen saved as a picture
    preview_flag,    // begins with "--preview" but names no picture: runs normally, no intro
};

// The mode selected by the first argument, compared byte for byte.
LaunchMode launch_mode(std::string_view argument);

// True for arguments of 9 or more bytes that begin with "--preview".
bool is_preview_argument(std::string_view argument);

// Where the screen preview selected by `argument` saves its picture; none for other arguments.
std::optional<std::string_view> preview_capture_path(std::string_view argument);

}  // namespace qlm::main
