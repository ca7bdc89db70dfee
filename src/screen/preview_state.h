// The character preview's state between frames: the drag in progress, the facing angle the
// player controls, the figure's motion, and the appearance shown with when it was read.
// Plain data; the GPU target the figure is drawn into is a screen resource (resources.h).
#pragma once

#include "appearance/appearance.h"
#include "model/character/motion.h"
#include "platform/clock.h"

namespace qlm::screen {

// Facing angle of a new preview: turned a little toward the news panel.
inline constexpr float INITIAL_PREVIEW_FACING = -0.24f;

struct PreviewState {
    bool dragging = false;                         // a drag that started in the drag area goes on
    float last_x = 0;                              // figure-frame x of the pointer at the last drag step
    model::MotionState motion;                     // uninitialised until the first update
    float facing = INITIAL_PREVIEW_FACING;         // radians; neither limited nor wrapped
    appearance::Appearance appearance;             // the look shown
    MonotonicClock::time_point appearance_read_at; // when `appearance` was last read
};

// The preview of a new launcher screen: facing -0.24, not dragging, motion uninitialised,
// showing `appearance` read at `read_at`.
inline PreviewState initial_preview_state(const appearance::Appearance& appearance,
                                          MonotonicClock::time_point read_at) {
    PreviewState state;
    state.appearance = appearance;
    state.appearance_read_at = read_at;
    return state;
}

}  // namespace qlm::screen
