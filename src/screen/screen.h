// The launcher screen: draws one frame from the state the frame loop hands over, and
// takes the news card's and the patch-notes overlay's input. It keeps nothing of its own
// between frames except what lives in HubState.
#pragma once

#include "common/screen_layout.h"
#include "hub/hub.h"
#include "platform/clock.h"
#include "screen/resources.h"
#include "shell/input.h"
#include "shell/types.h"

#include <optional>
#include <string>

namespace qlm::screen {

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

// Everything one frame shows, in the frame loop's order.
struct LauncherView {
    hub::HubState& hub;                       // stories, status, overlay, the preview's state
    const ScreenResources& resources;
    ScreenLayout layout;
    DesignPoint pointer;                      // in panel-frame units
    shell::Vec2 pointer_pixels;               // in window points
    int focus = 0;                            // 0 "Log in to Quellmoor", 1 "Create an account"
    std::optional<std::string> session_user;  // a local sign-in test's user
    std::string message;                      // empty: none
    std::optional<StatusView> status;         // while a worker runs
    std::optional<AccountView> account;       // while a game is ready
    // The frame loop reads the clocks once per frame; every animation of the frame shares
    // this reading, and the preview's appearance timer runs on `now`.
    float seconds = 0;                        // time since start
    MonotonicClock::time_point now{};
};

// Draws the whole frame: backdrop, preview, left panel, bottom strip, overlay.
void draw_launcher(const LauncherView& view);

// The news card's and the overlay's share of this frame's input (keys Left, Right, Escape
// and N from `input`); true when the frame loop must not act on the click or Escape.
bool handle_hub_input(hub::HubState& hub, DesignPoint panel, DesignPoint centre, DesignPoint figure, bool clicked,
                      const shell::FrameInput& input);

// The camera that maps `anchor`'s design units onto a window of `layout`'s size.
void set_frame_camera(const ScreenLayout& layout, const Anchor& anchor);

}  // namespace qlm::screen
