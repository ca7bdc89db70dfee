// The launcher screen: draws one frame from what the frame loop hands over and changes
// none of it. Everything drawn is read from the view, the news and the preview state; the
// only things written are the resources (the preview's render target, the material's
// uniforms).
#pragma once

#include "common/message.h"
#include "common/screen_layout.h"
#include "hub/hub.h"
#include "screen/preview_state.h"
#include "screen/resources.h"
#include "shell/types.h"

#include <optional>
#include <string>

namespace qlm::screen {

// The keyboard's choice on the sign-in screen.
enum class SignInFocus { log_in, create_account };

// A worker's status line and progress (0 or less: no measurable progress).
struct StatusView {
    std::string text;
    float progress = 0;
};

// Who is signed in and which game version is ready.
struct AccountView {
    std::string user;
    std::string version;
};

// What the launcher's state shows this frame, the preview tools' stand-ins applied.
struct LauncherView {
    ScreenLayout layout;
    shell::Vec2 pointer;                      // in window points
    float seconds = 0;                        // the frame's one reading of time since start
    SignInFocus focus = SignInFocus::log_in;
    std::optional<std::string> session_user;  // a local sign-in test's user
    Message message;                          // empty: none
    std::optional<StatusView> status;         // while a worker runs
    std::optional<AccountView> account;       // while a game is ready
};

// Draws the whole frame: backdrop, preview, left panel, bottom strip, overlay.
void draw_launcher(const LauncherView& view, const hub::HubState& news, const PreviewState& preview,
                   ScreenResources& resources);

// The camera that maps `anchor`'s design units onto a window of `layout`'s size.
void set_frame_camera(const ScreenLayout& layout, const Anchor& anchor);

}  // namespace qlm::screen
