// The pieces draw_launcher composes, each in its own design frame; internal to the screen.
#pragma once

#include "screen/screen.h"

namespace qlm::screen {

// Signed out, no worker: logo, welcome, the two choices, the message line (panel frame).
void draw_sign_in_panel(const LauncherView& view);
// After a local sign-in test: the user name and "Log out" (panel frame).
void draw_local_test_panel(const LauncherView& view);
// A worker runs: status text, percentage, the track and its fill (panel frame).
void draw_progress_panel(const LauncherView& view, float seconds);
// Signed in: news card, "Read patch notes", "Play", message or game version (panel frame).
void draw_signed_in_panel(const LauncherView& view);
// The patch-notes dialog over a dimmed window (pixel camera, then the centre frame).
void draw_patch_notes(const LauncherView& view);
// World status, launcher version and, with an account, "Log out" (corner frame).
void draw_bottom_strip(const LauncherView& view);

// The logo at (x, y), 332 x 132.8 units.
void draw_logo(const ScreenResources& resources, float x, float y);

}  // namespace qlm::screen
