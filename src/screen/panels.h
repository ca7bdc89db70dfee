// The left panel while signed out, in the panel frame: sign-in, local-test and progress
// panels, and the logo they share with the news panel.
#pragma once

#include "screen/resources.h"
#include "screen/screen.h"

namespace qlm::screen {

// Signed out, no worker: logo, welcome, the two choices, the message line.
void draw_sign_in_panel(const LauncherView& view, const ScreenResources& resources);
// After a local sign-in test: the user name and "Log out".
void draw_local_test_panel(const LauncherView& view, const ScreenResources& resources);
// A worker runs: status text, percentage, the track and its fill.
void draw_progress_panel(const LauncherView& view, const ScreenResources& resources);

// The logo at (x, y), 332 x 132.8 units.
void draw_logo(const ScreenResources& resources, float x, float y);

}  // namespace qlm::screen
