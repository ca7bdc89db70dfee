// The figure's pose state, carried from frame to frame, and the rule that advances it from
// the facing angle and position the caller wants. In the launcher the figure never walks:
// only the facing and the turn signal move, every movement term stays at rest.
#pragma once

#include <array>
#include <cstdint>

namespace qlm::model {

// Pose state of one figure; all movement fields are 0 at rest.
struct MotionState {
    std::uint32_t initialised = 0;              // 0 until the first update
    std::array<float, 3> position{};            // last position fed in (y includes 1.24 x offset)
    float facing = 0;                           // smoothed facing angle, radians in [0, 2 pi)
    float stride_phase = 0;                     // walking cycle angle, radians in [0, 2 pi)
    std::array<float, 3> velocity{};            // smoothed velocity in the body frame
    float speed_factor = 0;                     // smoothstep of the speed
    std::array<float, 3> lean{};                // smoothed lean: forward, sideways, vertical
    std::array<float, 6> spring{};              // offset (0..2) and velocity (3..5) of the lagging spring
    float lift = 0;                             // blend toward the lifted pose
    std::array<float, 2> planar_velocity{};     // smoothed horizontal velocity, clamped
    float vertical = 0;                         // smoothed vertical motion
    float bank = 0;                             // sideways roll from turning while moving
    float sway = 0;                             // side-to-side weight shift of the stride
    float step_accumulator = 0;                 // distance walked since the last footfall
    float step_decay = 0;                       // fades the stride out after stopping
    float hop = 0;                              // smoothed hop height
    float turn = 0;                             // smoothed turn signal in [-1, 1]
    float clock_offset = 0;                     // added to the time for idle animation
    bool moving = false;                        // moving or lifting in the last update

    friend bool operator==(const MotionState&, const MotionState&) = default;
};

// What the caller wants this frame; the preview passes (drag angle, 0, 0, 0, false).
struct MotionInput {
    float facing = 0;           // facing angle, radians, any range
    float vertical_offset = 0;  // raise of the figure above its position
    float lift = 0;             // positive: blend toward the lifted pose
    float crouch = 0;           // crouch amount, 0..1
    bool airborne = false;      // the figure is off the ground (hops)
};

// Advances `motion` by `dt` seconds toward `input` at `position`; dt <= 0 changes nothing.
void update_motion(MotionState& motion, const MotionInput& input, std::array<float, 3> position, float dt);

// The facing difference `to - from` wrapped into [-pi, pi).
float wrapped_angle_difference(float from, float to);

}  // namespace qlm::model
