// The expression timeline and the painted face: gaze, blinks, smile, lip and eye colours,
// a shut eye, and out-of-range expressions that must not stop the program.
#include "model/face/expression.h"
#include "model/face/face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qlm::model {
namespace {

using appearance::Appearance;

TEST(ExpressionTimeline, KeyMoments) {
    struct Case { float clock, look_x, look_y, openness; };
    constexpr Case cases[] = {
        {0.0f, 0, 0, 1},           // centred and open at the start
        {1.54f, -0.78f, 0.22f, 1}, // the first glance has arrived
        {2.77f, -0.0f, 0, 0},      // back to centre and shut mid-blink
        {2.89f, 0, 0, 1},          // open again
        {11.7f + 1.54f, -0.78f, 0.22f, 1},  // the gaze repeats every 11.7 s
        {17.0f + 2.77f, 0, 0, 0},  // and the blinks every 17 s
        {-11.7f + 1.54f, -0.78f, 0.22f, 1}, // a negative clock still lands in the cycle
    };
    for (auto c : cases) {
        Expression e = expression(c.clock, 0, 0);
        EXPECT_NEAR(e.look_x, c.look_x, 1e-4f) << c.clock;
        EXPECT_NEAR(e.look_y, c.look_y, 1e-4f) << c.clock;
        EXPECT_NEAR(e.openness, c.openness, 1e-4f) << c.clock;
    }
}

TEST(ExpressionTimeline, GlanceIsHalfwayMidMoveAndSmilePulses) {
    Expression mid = expression(1.4f + 0.07f, 0, 0);
    EXPECT_NEAR(mid.look_x, -0.39f, 1e-3f);
    EXPECT_NEAR(expression(0, 0, 0).smile, 0.64f, 1e-6f);
    float c = std::numbers::pi_v<float> / 2 / 1.32f;
    EXPECT_NEAR(expression(c, 0, 0).smile, 0.96f, 1e-5f);
}

TEST(ExpressionTimeline, ExertionAndSurprisePassThroughAndDampen) {
    Expression e = expression(1.54f, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(e.exertion, 0.5f);
    EXPECT_FLOAT_EQ(e.surprise, 0.25f);
    EXPECT_NEAR(e.look_x, -0.39f, 1e-4f);
    EXPECT_NEAR(e.smile, 0.75f * 0.5f * (0.64f + 0.32f * std::sin(1.32f * 1.54f)), 1e-5f);
    EXPECT_EQ(expression(3, 1, 0).smile, 0);
}

// Counts vertices of one colour across the whole mesh.
std::size_t count_colour(const MeshBuilder& builder, ColourBytes colour) {
    std::size_t n = 0;
    for (const MeshChunk& chunk : builder.chunks)
        n += std::count_if(chunk.vertices.begin(), chunk.vertices.end(),
                           [&](const MeshVertex& v) { return v.colour == colour; });
    return n;
}

MeshBuilder head(const Appearance& appearance, Expression e = {}) {
    MeshBuilder builder;
    build_head(builder, appearance, e);
    return builder;
}

TEST(Face, LipColourSwitchesBetweenSkinFourAndFive) {
    Appearance light, dark;
    light.skin = 4;
    dark.skin = 5;
    EXPECT_EQ(mouth_colour(light), MOUTH_LIGHT);
    EXPECT_EQ(mouth_colour(dark), MOUTH_DARK);
    // 16 mouth quads of four vertices each, in the lip colour of the skin.
    EXPECT_EQ(count_colour(head(light), to_bytes(MOUTH_LIGHT)), 64u);
    EXPECT_EQ(count_colour(head(light), to_bytes(MOUTH_DARK)), 0u);
    EXPECT_EQ(count_colour(head(dark), to_bytes(MOUTH_DARK)), 64u);
}

TEST(Face, IrisColourFollowsTheGlowIndex) {
    Appearance amber;
    amber.glow_colour = 2;
    EXPECT_EQ(eye_colour(amber), 0xC27729u);
    ColourBytes iris = to_bytes(unpack_rgb(0xC27729));
    // Two eyes, 16 iris quads each.
    EXPECT_EQ(count_colour(head(amber), iris), 2u * 16 * 4);
    EXPECT_EQ(count_colour(head(Appearance{}), iris), 0u);
}

TEST(Face, ShutEyeKeepsLidLineAndBrowsOnly) {
    ColourBytes white = to_bytes({1.0f, 0.965f, 0.898f, 1});
    ColourBytes brow = to_bytes({0.282f, 0.145f, 0.227f, 1});
    Expression open, shut, barely;
    shut.openness = 0.015f;
    barely.openness = 0.016f;
    EXPECT_EQ(count_colour(head(Appearance{}, open), white), 2u * 20 * 4);
    EXPECT_EQ(count_colour(head(Appearance{}, barely), white), 2u * 20 * 4);
    EXPECT_EQ(count_colour(head(Appearance{}, shut), white), 0u);
    EXPECT_EQ(count_colour(head(Appearance{}, shut), brow), 2u * 14 * 4);
    // The dark lid line (20 quads and the flick per eye) remains; the outline layer is gone.
    ColourBytes dark = to_bytes({0.149f, 0.110f, 0.196f, 1});
    EXPECT_EQ(count_colour(head(Appearance{}, shut), dark), 2u * 21 * 4);
    EXPECT_EQ(count_colour(head(Appearance{}, open), dark), 2u * (21 + 16) * 4);
}

TEST(Face, BrowsSpanTheEyeFromCornerToCorner) {
    ColourBytes brow = to_bytes({0.282f, 0.145f, 0.227f, 1});
    for (float side : {-1.0f, 1.0f}) {
        float inner = 1, outer = 0;
        for (const MeshChunk& chunk : head(Appearance{}).chunks)
            for (const MeshVertex& v : chunk.vertices) {
                if (v.colour != brow || v.position.x * side <= 0) continue;
                inner = std::min(inner, std::abs(v.position.x));
                outer = std::max(outer, std::abs(v.position.x));
            }
        // Over e from -1 to 1, like the eye: 0.084 -+ 0.054.
        EXPECT_NEAR(inner, 0.030f, 1e-6f) << side;
        EXPECT_NEAR(outer, 0.138f, 1e-6f) << side;
    }
}

TEST(Face, GazeShiftsBothIrisesTowardPlusX) {
    auto iris_centre_x = [](float look_x, float side) {
        Expression e;
        e.look_x = look_x;
        MeshBuilder builder;
        build_head(builder, Appearance{}, e);
        ColourBytes iris = to_bytes(unpack_rgb(eye_colour(Appearance{})));
        float sum = 0;
        int n = 0;
        for (const MeshChunk& chunk : builder.chunks)
            for (const MeshVertex& v : chunk.vertices)
                if (v.colour == iris && v.position.x * side > 0) sum += v.position.x, ++n;
        return sum / n;
    };
    for (float side : {-1.0f, 1.0f}) EXPECT_GT(iris_centre_x(1, side), iris_centre_x(0, side) + 0.01f) << side;
}

TEST(Face, OutOfRangeExpressionsStillBuild) {
    Expression wild;
    wild.openness = 0.5f;
    wild.exertion = 5;
    wild.surprise = -3;
    wild.look_x = 40;
    MeshBuilder builder = head(Appearance{}, wild);
    for (const MeshChunk& chunk : builder.chunks)
        for (const MeshVertex& v : chunk.vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
        }
    // An inverted opening collapses each layer onto the lid: no layer sticks out of the eye.
    EyeShape eye{1, wild};
    EXPECT_GT(eye.y_low(0), eye.y_up(0));
}

TEST(Face, FeaturesSitJustInFrontOfTheHead) {
    EXPECT_NEAR(face_depth(0), 0.205f, 1e-6f);
    EXPECT_EQ(face_depth(0.3f), 0);
    EyeShape eye{-1, {}};
    EXPECT_NEAR(eye.x(1), -0.138f, 1e-6f);
    EXPECT_NEAR(eye.z(0), std::sqrt(0.205f * 0.205f - 0.084f * 0.084f) + 0.002f, 1e-5f);
    // Open: the upper lid sits 0.057 w above the lower one at the middle.
    EXPECT_NEAR(eye.y_up(0) - eye.y_low(0), 0.057f, 1e-6f);
}

}  // namespace
}  // namespace qlm::model
