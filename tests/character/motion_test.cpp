// update_motion: first update, the shorter-way turn, saturation, dt = 0, and a figure that
// stands still keeping every movement term at rest.
#include "model/character/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qlm::model {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr std::array<float, 3> ORIGIN{0, 0, 0};

MotionInput facing(float angle) { return MotionInput{.facing = angle}; }

TEST(UpdateMotion, FirstUpdateTakesTheFacingDirectly) {
    MotionState motion;
    update_motion(motion, facing(-0.24f), ORIGIN, 1.0f / 60);
    EXPECT_EQ(motion.initialised, 1u);
    EXPECT_FLOAT_EQ(motion.facing, -0.24f);
    EXPECT_EQ(motion.turn, 0);
    EXPECT_FALSE(motion.moving);

    MotionState lifted;
    update_motion(lifted, MotionInput{.facing = 1, .vertical_offset = 0.5f, .lift = 2}, {1, 0, 0}, 0.01f);
    EXPECT_EQ(lifted.lift, 1);
    EXPECT_TRUE(lifted.moving);
    EXPECT_FLOAT_EQ(lifted.position[1], 0.62f);
}

TEST(UpdateMotion, ZeroOrNegativeTimeStepChangesNothing) {
    MotionState motion;
    update_motion(motion, facing(0.3f), ORIGIN, 0.0f);
    EXPECT_EQ(motion.initialised, 0u);

    update_motion(motion, facing(0.3f), ORIGIN, 0.02f);
    update_motion(motion, facing(2.0f), ORIGIN, 0.02f);
    MotionState before = motion;
    for (float dt : {0.0f, -0.5f, std::nanf("")}) {
        update_motion(motion, facing(-2.0f), {1, 1, 1}, dt);
        EXPECT_EQ(before, motion) << dt;
    }
}

TEST(UpdateMotion, TurnsTheShorterWayAndSaturatesTheTurnSignal) {
    // From 3.0 to -3.0 is 6 radians one way and 0.28 the other: it must go up through pi.
    MotionState motion;
    update_motion(motion, facing(3.0f), ORIGIN, 0.02f);
    update_motion(motion, facing(-3.0f), ORIGIN, 0.02f);
    EXPECT_GT(motion.turn, 0);
    EXPECT_GT(motion.facing, 3.0f);
    EXPECT_LT(motion.facing, 2 * PI);

    // A drag of 3 radians: the turn signal rises toward +1 and never passes it.
    MotionState drag;
    update_motion(drag, facing(0), ORIGIN, 0.02f);
    float target = 3.0f;
    float peak = 0;
    for (int frame = 0; frame < 200; ++frame) {
        update_motion(drag, facing(target), ORIGIN, 0.05f);
        peak = std::max(peak, drag.turn);
        EXPECT_LE(drag.turn, 1.0f);
        EXPECT_GE(drag.facing, 0.0f);
        EXPECT_LT(drag.facing, 2 * PI);
    }
    EXPECT_GT(peak, 0.6f);
    EXPECT_NEAR(drag.facing, 3.0f, 1e-4f);
    EXPECT_NEAR(drag.turn, 0, 1e-3f);

    // Far more than one turn away still turns by the wrapped remainder only.
    MotionState spun;
    update_motion(spun, facing(0), ORIGIN, 0.02f);
    for (int frame = 0; frame < 400; ++frame) update_motion(spun, facing(6.5f), ORIGIN, 0.05f);
    EXPECT_NEAR(spun.facing, 6.5f - 2 * PI, 1e-4f);
}

TEST(UpdateMotion, TurnFollowsRateNineteen) {
    MotionState motion;
    update_motion(motion, facing(0), ORIGIN, 0.02f);
    update_motion(motion, facing(0.5f), ORIGIN, 0.05f);
    EXPECT_NEAR(motion.facing, 0.5f * (1 - std::exp(-19 * 0.05f)), 1e-6f);
    EXPECT_NEAR(motion.turn, 0.5f * (1 - std::exp(-13 * 0.05f)), 1e-6f);
}

TEST(UpdateMotion, StandingStillKeepsMovementAtRest) {
    MotionState motion;
    for (int frame = 0; frame < 300; ++frame)
        update_motion(motion, facing(std::sin(frame * 0.1f) * 4), ORIGIN, 1.0f / 60);
    EXPECT_EQ(motion.stride_phase, 0);
    EXPECT_EQ(motion.speed_factor, 0);
    for (float v : motion.velocity) EXPECT_EQ(v, 0);
    for (float v : motion.lean) EXPECT_EQ(v, 0);
    for (float v : motion.spring) EXPECT_EQ(v, 0);
    for (float v : motion.planar_velocity) EXPECT_EQ(v, 0);
    EXPECT_EQ(motion.vertical + motion.bank + motion.sway + motion.step_accumulator + motion.step_decay + motion.hop, 0);
    EXPECT_EQ(motion.lift, 0);
    EXPECT_EQ(motion.clock_offset, 0);
    EXPECT_FALSE(motion.moving);
}

TEST(UpdateMotion, WalkingMovesTheStrideAndAJumpResets) {
    MotionState motion;
    update_motion(motion, facing(0), ORIGIN, 0.02f);
    std::array<float, 3> at = ORIGIN;
    for (int frame = 0; frame < 60; ++frame) {
        at[2] += 0.03f;
        update_motion(motion, facing(0), at, 1.0f / 60);
    }
    EXPECT_TRUE(motion.moving);
    EXPECT_GT(motion.velocity[2], 1.0f);
    EXPECT_GT(motion.speed_factor, 0.2f);
    EXPECT_GT(motion.stride_phase, 0);

    update_motion(motion, facing(1), {at[0] + 2.5f, 0, at[2]}, 1.0f / 60);
    EXPECT_EQ(motion.speed_factor, 0);
    EXPECT_FLOAT_EQ(motion.facing, 1);
    EXPECT_FLOAT_EQ(motion.position[0], 2.5f);
}

TEST(WrappedAngleDifference, LandsInMinusPiToPi) {
    struct Case { float from, to, expected; };
    constexpr Case cases[] = {
        {0, 3, 3}, {3, -3, 2 * PI - 6}, {0, 2 * PI + 0.25f, 0.25f}, {6, 0.1f, 0.1f + 2 * PI - 6}, {1, 1, 0},
    };
    for (auto c : cases) {
        float d = wrapped_angle_difference(c.from, c.to);
        EXPECT_NEAR(d, c.expected, 1e-5f) << c.from << " -> " << c.to;
        EXPECT_GE(d, -PI);
        EXPECT_LT(d, PI);
    }
}

}  // namespace
}  // namespace qlm::model
