// What the first command-line argument asks the launcher to be: the ordinary launcher, the
// relaunched one after a self-update, or one of the screenshot tools. The one place where
// the argument's text is compared; everything else asks the mode.
#pragma once

#include <optional>
#include <string_view>

namespace qlm::main {

enum class LaunchMode {
    normal,           // intro, then the ordinary launcher
    resume,           // session on standard input, no intro
    studio_preview,   // one intro frame saved as a picture
    sign_in_preview,  // "--preview": the sign-in screen saved as a picture
    news_preview,     // the ready screen with the patch notes open
    ready_preview,    // the ready screen
    error_preview,    // the sign-in screen with a failure on its message line
    update_preview,   // the progress panel of a download
    other_preview,    // begins with "--preview" but names no picture: runs normally, no intro
};

// The mode selected by the first argument, compared byte for byte.
LaunchMode launch_mode(std::string_view argument);

// True for the modes of arguments of 9 or more bytes that begin with "--preview": they
// skip the intro, may set the window size, and wait for the world status before saving.
bool is_preview(LaunchMode mode);

// Where the screen preview of `mode` saves its picture; none for the other modes.
std::optional<std::string_view> preview_capture_path(LaunchMode mode);

}  // namespace qlm::main
