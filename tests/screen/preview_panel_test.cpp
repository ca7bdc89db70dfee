// The preview's turning rule and its motion: button edges, clicks, drags, the capped time
// step, the camera's framing and the wand's glow.
#include "screen/character_render.h"
#include "screen/preview_panel.h"
#include "screen/preview_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>
#include <optional>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace qlm::screen {
namespace {

using namespace std::chrono_literals;

PreviewState fresh() { return initial_preview_state({}, MonotonicClock::now()); }

TEST(PreviewState, StartsFacingTheNewsAtRest) {
    PreviewState p = fresh();
    EXPECT_FLOAT_EQ(p.facing, -0.24f);
    EXPECT_FALSE(p.dragging);
    EXPECT_EQ(p.last_x, 0);
    EXPECT_EQ(p.motion.initialised, 0u);
}

TEST(HandlePreviewDrag, ButtonEdgesCountAsInside) {
    struct Case { float x, y, turn; };
    constexpr Case cases[] = {
        {-131, 29, -0.65f}, {-131, 65, -0.65f}, {-95, 65, -0.65f}, {-131.01f, 47, 0}, {-113, 65.01f, 0},
        {95, 29, 0.65f},    {131, 65, 0.65f},   {131.01f, 47, 0},  {94.99f, 47, 0},    {0, 47, 0},
    };
    for (auto c : cases) {
        PreviewState p = fresh();
        handle_preview_drag(p, c.x, c.y, true, true);
        EXPECT_NEAR(p.facing, -0.24f + c.turn, 1e-6f) << c.x << ", " << c.y;
        EXPECT_FALSE(p.dragging) << c.x << ", " << c.y;
    }
}

TEST(HandlePreviewDrag, DragAreaEdges) {
    struct Case { float x, y; bool starts; };
    constexpr Case cases[] = {{-168, -357, true}, {168, 23, true}, {0, 0, true},       {-168.01f, 0, false},
                              {0, 23.01f, false}, {0, -357.01f, false}, {168.01f, -100, false}};
    for (auto c : cases) {
        PreviewState p = fresh();
        handle_preview_drag(p, c.x, c.y, true, true);
        EXPECT_EQ(p.dragging, c.starts) << c.x << ", " << c.y;
        EXPECT_EQ(preview_hint_shown({c.x, c.y}), c.starts) << c.x << ", " << c.y;
    }
    // Over a button but outside the drag area the hint still shows.
    EXPECT_TRUE(preview_hint_shown({-113, 50}));
    EXPECT_TRUE(preview_hint_shown({113, 50}));
}

TEST(HandlePreviewDrag, TenClicksAddSixAndAHalfUnwrapped) {
    PreviewState p = fresh();
    for (int i = 0; i < 10; ++i) {
        handle_preview_drag(p, 113, 47, true, true);
        handle_preview_drag(p, 113, 47, false, false);
    }
    EXPECT_NEAR(p.facing, -0.24f + 6.5f, 1e-5f);
}

TEST(HandlePreviewDrag, HundredUnitsLeftTurnsByMinusOnePointFour) {
    PreviewState p = fresh();
    handle_preview_drag(p, 20, -100, true, true);
    for (int step = 1; step <= 10; ++step) handle_preview_drag(p, 20 - 10.0f * step, -100, false, true);
    handle_preview_drag(p, -80, -100, false, false);
    EXPECT_NEAR(p.facing, -0.24f - 1.4f, 1e-5f);
    EXPECT_FALSE(p.dragging);
    // Moving after the release turns nothing.
    handle_preview_drag(p, 200, -100, false, false);
    EXPECT_NEAR(p.facing, -0.24f - 1.4f, 1e-5f);
    // A drag may leave the area and go on while the button is held.
    handle_preview_drag(p, 0, -100, true, true);
    handle_preview_drag(p, 400, 300, false, true);
    EXPECT_NEAR(p.facing, -0.24f - 1.4f + 5.6f, 1e-4f);
}

TEST(HandlePreviewDrag, PressOutsideThenMovingInDoesNotTurn) {
    PreviewState p = fresh();
    handle_preview_drag(p, 300, -100, true, true);
    for (float x : {150.0f, 100.0f, 0.0f, -100.0f}) handle_preview_drag(p, x, -100, false, true);
    EXPECT_FLOAT_EQ(p.facing, -0.24f);
    EXPECT_FALSE(p.dragging);
}

TEST(AdvancePreviewMotion, CapsTheStepAndFollowsTheFacing) {
    PreviewState stalled = fresh(), capped = fresh();
    for (PreviewState* p : {&stalled, &capped}) {
        advance_preview_motion(*p, 1.0f / 60);
        EXPECT_FLOAT_EQ(p->motion.facing, -0.24f);
        p->facing = 0.76f;
    }
    advance_preview_motion(stalled, 2.0f);
    advance_preview_motion(capped, 0.05f);
    EXPECT_EQ(stalled.motion, capped.motion);
    EXPECT_LT(capped.motion.facing, 0.76f);
}

TEST(AppearanceDue, StrictlyMoreThanTwoSecondsAfterTheLastRead) {
    const auto start = MonotonicClock::now();
    PreviewState p = initial_preview_state({}, start);
    EXPECT_FALSE(appearance_due(p, start + 1s));
    EXPECT_FALSE(appearance_due(p, start + 2s));
    EXPECT_TRUE(appearance_due(p, start + 2s + 1ms));
}

TEST(PreviewCamera, FramingByHeadwear) {
    struct Case { std::uint64_t headwear; bool close_up; float h, fov; };
    constexpr Case cases[] = {{0, false, 1.25f, 0.55f}, {1, false, 1.358f, 0.595f}, {2, false, 1.25f, 0.55f},
                              {3, false, 1.06f, 0.472f}, {4, false, 1.06f, 0.472f}, {1, true, 1.66f, 0.19f},
                              {4, true, 1.66f, 0.19f}};
    for (auto c : cases) {
        appearance::Appearance a;
        a.headwear = c.headwear;
        const Framing framing = c.close_up ? Framing::close_up : Framing::full_figure;
        EXPECT_EQ(preview_camera(a, framing), (PreviewCamera{c.h, c.fov})) << c.headwear << c.close_up;
    }
    shell::Camera3D camera = preview_camera_3d({1.06f, 0.472f});
    EXPECT_FLOAT_EQ(camera.position.y, 1.63f);
    EXPECT_FLOAT_EQ(camera.position.z, 5.25f);
    EXPECT_FLOAT_EQ(camera.target.y, 1.06f);
    EXPECT_EQ(camera.near_plane, 3.0f);
    EXPECT_EQ(camera.far_plane, 8.0f);
}

TEST(GlowChunk, SparklePulsesAndDiscsFade) {
    shell::Camera3D camera = preview_camera_3d({1.25f, 0.55f});
    mesh::Vec3 tip{-0.7f, 1.5f, 0.6f};
    auto half_width = [&](float t) {
        mesh::MeshChunk chunk = build_glow_chunk(tip, 0x85EFFF, camera, t);
        // The first kite's first point lies s to the left of the tip along the camera's right.
        return mesh::length(chunk.vertices[0].position - tip);
    };
    EXPECT_NEAR(half_width(0), 0.097f, 1e-5f);
    EXPECT_NEAR(half_width(std::numbers::pi_v<float> / 8), 0.112f, 1e-5f);
    EXPECT_NEAR(half_width(3 * std::numbers::pi_v<float> / 8), 0.082f, 1e-5f);

    mesh::MeshChunk chunk = build_glow_chunk(tip, 0x85EFFF, camera, 0);
    ASSERT_EQ(chunk.vertices.size(), 16u + 2 * 13);
    ASSERT_EQ(chunk.indices.size(), 24u + 2 * 36);
    EXPECT_EQ(chunk.vertices[16].colour[3], 117);  // 0.46 x 255, truncated
    EXPECT_EQ(chunk.vertices[17].colour[3], 0);
    EXPECT_EQ(chunk.vertices[29].colour[3], 119);  // 0.47 x 255
    for (int k = 0; k < 16; ++k) EXPECT_EQ(chunk.vertices[k].colour, (mesh::ColourBytes{0x85, 0xEF, 0xFF, 255}));

    // Discs far from the camera are left out; the sparkle stays.
    mesh::MeshChunk far = build_glow_chunk({0, 0, -40}, 0x85EFFF, camera, 0);
    EXPECT_EQ(far.vertices.size(), 16u);
}

}  // namespace
}  // namespace qlm::screen
