// The character preview's share of the hub state: the drag in progress, the facing angle
// the player controls, the figure's motion, the appearance shown and when it was read, and
// the off-screen target the figure is drawn into. Kept in HubState so it outlives frames.
#pragma once

#include "appearance/appearance.h"
#include "model/character/motion.h"
#include "platform/clock.h"
#include "shell/draw.h"

#include <optional>

namespace qlm::hub {

// 784 x 784 colour + depth target of the figure; absent until the first render creates it.
using PreviewTarget = std::optional<shell::RenderTarget>;

// Facing angle of a new preview: turned a little toward the news panel.
inline constexpr float INITIAL_PREVIEW_FACING = -0.24f;

struct PreviewState {
    bool dragging = false;                         // a drag that started in the drag area goes on
    float last_x = 0;                              // figure-frame x of the pointer at the last drag step
    PreviewTarget target;                          // created on first render, kept for the run
    model::MotionState motion;                     // uninitialised until the first update
    float facing = INITIAL_PREVIEW_FACING;         // radians; neither limited nor wrapped
    appearance::Appearance appearance;             // the look shown
    MonotonicClock::time_point appearance_read_at; // when `appearance` was last read
};

// The preview of a new hub: facing -0.24, not dragging, no target, motion uninitialised,
// showing `appearance` read at `read_at` (the hub passes load_appearance() and now).
inline PreviewState initial_preview_state(const appearance::Appearance& appearance,
                                          MonotonicClock::time_point read_at) {
    PreviewState state;
    state.appearance = appearance;
    state.appearance_read_at = read_at;
    return state;
}

}  // namespace qlm::hub
