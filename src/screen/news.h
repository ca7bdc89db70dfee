// Signed in: the news card with "Play" in the panel frame, and the patch-notes overlay.
#pragma once

#include "hub/hub.h"
#include "screen/resources.h"
#include "screen/screen.h"

namespace qlm::screen {

// News card, "Read patch notes", "Play", message or game version (panel frame).
void draw_signed_in_panel(const LauncherView& view, const hub::HubState& news, const ScreenResources& resources);

// The patch-notes dialog over a dimmed window (pixel camera, then the centre frame).
void draw_patch_notes(const LauncherView& view, const hub::HubState& news, const ScreenResources& resources);

}  // namespace qlm::screen
