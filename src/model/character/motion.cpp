// update_motion: exponential smoothing toward what the input and the position imply.
// Every movement term is driven by the displacement between updates, so a figure that
// stays where it is keeps them all at exactly 0 and only turns.
#include "model/character/motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qlm::model {

namespace {

constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;
constexpr float PI = std::numbers::pi_v<float>;

// Beyond this jump the figure is placed anew instead of walking there.
constexpr float TELEPORT_DISTANCE = 2.0f;
// A running figure covers about this much ground per second at most.
constexpr float MAX_PLANAR_SPEED = 8.0f;
// Ground covered between two footfalls.
constexpr float STEP_LENGTH = 0.7f;
constexpr float SPRING_STIFFNESS = 148.0f;
constexpr float SPRING_DAMPING = 15.0f;

float approach(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }

float smoothstep01(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

float reduce_angle(float angle) {
    float r = std::fmod(angle, TWO_PI);
    if (r < 0) r += TWO_PI;
    // fmod of a tiny negative value plus 2 pi can round up to exactly 2 pi.
    if (r >= TWO_PI) r = 0;
    return r;
}

void reset(MotionState& motion, const MotionInput& input, std::array<float, 3> position) {
    motion = MotionState{};
    motion.initialised = 1;
    motion.position = position;
    motion.facing = input.facing;
    motion.lift = input.lift > 0 ? 1.0f : 0.0f;
    motion.moving = input.lift > 0 || input.vertical_offset > 0;
}

void integrate_spring(MotionState& motion, float dt) {
    int substeps = std::clamp(static_cast<int>(std::ceil(dt * 120.0f)), 1, 12);
    float h = std::min(dt, 0.1f) / static_cast<float>(substeps);
    for (int step = 0; step < substeps; ++step) {
        for (int axis = 0; axis < 3; ++axis) {
            float& x = motion.spring[axis];
            float& v = motion.spring[axis + 3];
            v += (-SPRING_STIFFNESS * x - SPRING_DAMPING * v) * h;
            x += v * h;
        }
    }
}

}  // namespace

float wrapped_angle_difference(float from, float to) {
    float diff = std::fmod(to - from + PI, TWO_PI);
    if (diff < 0) diff += TWO_PI;
    return diff - PI;
}

void update_motion(MotionState& motion, const MotionInput& input, std::array<float, 3> position, float dt) {
    if (!(dt > 0)) return;
    position[1] += 1.24f * input.vertical_offset;

    float dx = position[0] - motion.position[0];
    float dy = position[1] - motion.position[1];
    float dz = position[2] - motion.position[2];
    float jump = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!motion.initialised || !(jump <= TELEPORT_DISTANCE)) {
        reset(motion, input, position);
        return;
    }
    motion.position = position;

    float diff = wrapped_angle_difference(motion.facing, input.facing);
    motion.turn += approach(13, dt) * (std::clamp(diff, -1.0f, 1.0f) - motion.turn);
    motion.facing = reduce_angle(motion.facing + diff * approach(19, dt));

    float lift_target = input.lift > 0 ? 1.0f : 0.0f;
    motion.lift += approach(19, dt) * (lift_target - motion.lift);
    if (motion.lift < 0.0001f) motion.lift = 0;

    // World velocity, then the same turned into the body frame (the figure faces +z
    // after a turn by `facing` about +y).
    float wx = dx / dt, wy = dy / dt, wz = dz / dt;
    float planar = std::sqrt(wx * wx + wz * wz);
    if (planar > MAX_PLANAR_SPEED) {
        wx *= MAX_PLANAR_SPEED / planar;
        wz *= MAX_PLANAR_SPEED / planar;
    }
    float c = std::cos(motion.facing), s = std::sin(motion.facing);
    std::array<float, 3> body{wx * c - wz * s, wy, wx * s + wz * c};

    std::array<float, 3> previous_velocity = motion.velocity;
    for (int axis = 0; axis < 3; ++axis)
        motion.velocity[axis] += approach(10, dt) * (body[axis] - motion.velocity[axis]);
    motion.planar_velocity[0] += approach(9, dt) * (wx - motion.planar_velocity[0]);
    motion.planar_velocity[1] += approach(9, dt) * (wz - motion.planar_velocity[1]);
    motion.vertical += approach(9, dt) * (wy - motion.vertical);

    float speed = std::sqrt(motion.velocity[0] * motion.velocity[0] + motion.velocity[2] * motion.velocity[2]);
    motion.speed_factor += approach(8, dt) * (smoothstep01(speed / 2.2f) - motion.speed_factor);
    motion.stride_phase = reduce_angle(motion.stride_phase + dt * speed * (TWO_PI / (2 * STEP_LENGTH)));

    std::array<float, 3> lean_target{
        std::clamp(motion.velocity[2] * 0.05f, -0.2f, 0.2f),
        std::clamp(-motion.velocity[0] * 0.05f, -0.2f, 0.2f),
        std::clamp(motion.vertical * 0.05f - 0.1f * input.crouch, -0.2f, 0.2f),
    };
    for (int axis = 0; axis < 3; ++axis)
        motion.lean[axis] += approach(7.5f, dt) * (lean_target[axis] - motion.lean[axis]);
    motion.bank += approach(7.5f, dt) * (motion.turn * motion.speed_factor - motion.bank);
    motion.sway += approach(10, dt) * (std::sin(motion.stride_phase) * motion.speed_factor - motion.sway);

    motion.step_accumulator += speed * dt;
    motion.step_decay *= 1.0f - approach(10, dt);
    if (motion.step_accumulator >= STEP_LENGTH) {
        motion.step_accumulator = std::fmod(motion.step_accumulator, STEP_LENGTH);
        motion.step_decay = 1;
    }
    float hop_target = input.airborne ? 1.0f : std::clamp(motion.vertical * 0.2f, 0.0f, 1.0f);
    motion.hop += approach(20, dt) * (hop_target - motion.hop);

    // The spring lags the body: a change of velocity kicks it the other way.
    for (int axis = 0; axis < 3; ++axis)
        motion.spring[axis + 3] -= (motion.velocity[axis] - previous_velocity[axis]) * 0.1f;
    integrate_spring(motion, dt);

    motion.moving = speed > 0.05f || motion.lift > 0 || input.vertical_offset > 0;
}

}  // namespace qlm::model
