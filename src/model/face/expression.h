// The face's expression record and the idle timeline that drives it in the launcher:
// glances every few seconds, blinks, and a slow smile, so a figure standing still looks alive.
#pragma once

namespace qlm::model {

// One moment's facial expression; the ranges are what the face builder expects.
struct Expression {
    float look_x = 0;      // -1..1, horizontal gaze (positive toward the figure's left, +x)
    float look_y = 0;      // -1..1, vertical gaze
    float openness = 1;    // 0..1, eyelid opening (0 closed)
    float exertion = 0;    // 0..1, narrows the eyes, tilts the brows, pulls the mouth down
    float smile = 0;       // 0..1, mouth curvature
    float surprise = 0;    // 0..1, widens the eyes, lifts the brows, opens the mouth
};

// The expression at animation clock `c` (seconds); exertion and surprise pass through.
Expression expression(float c, float exertion, float surprise);

// x^2 (3 - 2x), for x already in 0..1.
float smoothstep(float x);

}  // namespace qlm::model
