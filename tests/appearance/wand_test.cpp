#include "appearance/wand.h"
#include "mesh/flat_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace qlm::appearance {
namespace {

using mesh::MeshBuilder;
using mesh::Vec3;

Appearance with_wand(std::uint64_t style, std::uint64_t glow = 0) {
    Appearance a = DEFAULT_APPEARANCE;
    a.wand = style;
    a.glow_colour = glow;
    return a;
}

// The four flat bands of a colour, as bytes, to tell which part a quad belongs to.
std::set<mesh::ColourBytes> bands_of(std::uint32_t rgb) {
    MeshBuilder plain;
    std::set<mesh::ColourBytes> out;
    for (Vec3 n : {Vec3{-0.55f, 0.77f, 0.32f}, Vec3{0, 0, 1}, Vec3{}, Vec3{0.55f, -0.77f, -0.32f}})
        out.insert(mesh::to_bytes(mesh::flat_shade(plain, n, rgb)));
    return out;
}

struct Parts { std::size_t shaft = 0, gold = 0, glow = 0, white = 0, other = 0; };

Parts count_quads(const MeshBuilder& b, std::uint32_t shaft, std::uint32_t glow) {
    const auto shaft_bands = bands_of(shaft), gold_bands = bands_of(WAND_GOLD), glow_bands = bands_of(glow),
               white_bands = bands_of(0xFFFFFF);
    Parts parts;
    for (const auto& chunk : b.chunks) {
        for (std::size_t q = 0; q < chunk.vertices.size(); q += 4) {
            const auto c = chunk.vertices[q].colour;
            if (shaft_bands.contains(c)) ++parts.shaft;
            else if (gold_bands.contains(c)) ++parts.gold;
            else if (glow_bands.contains(c)) ++parts.glow;
            else if (white_bands.contains(c)) ++parts.white;
            else ++parts.other;
        }
    }
    return parts;
}

// Quads per part: shaft, collar and band are 7-segment tapers with both ends capped (21 each),
// each gem 20; the ornaments add their own.
struct StyleCase { std::uint64_t style; float length; std::size_t shaft, gold, glow; };
constexpr StyleCase kStyles[] = {
    {0, 1.0f, 21, 42, 20},
    {1, 1.19f, 21 + 2 * (18 + 12), 42, 20},  // two prongs: capped taper + cone
    {2, 1.07f, 21, 42 + 8 * 10, 20},          // eight cones capped at the tip
    {3, 1.18f, 21, 42 + 12 * 18, 20},         // twelve capped 6-segment tapers
    {4, 1.3f, 21, 42, 20 + 22 * 15},          // twenty-two capped 5-segment tapers
};

TEST(Wand, PartsPerStyle) {
    for (const StyleCase& c : kStyles) {
        MeshBuilder b;
        add_wand(b, {}, 0.061f, with_wand(c.style));
        const Parts parts = count_quads(b, WAND_STYLES[c.style].shaft, GLOW_COLOURS[0]);
        SCOPED_TRACE("style " + std::to_string(c.style));
        EXPECT_EQ(WAND_STYLES[c.style].length, c.length);
        EXPECT_EQ(parts.shaft, c.shaft);
        EXPECT_EQ(parts.gold, c.gold);
        EXPECT_EQ(parts.glow, c.glow);
        EXPECT_EQ(parts.white, 20u) << "inner spark";
        EXPECT_EQ(parts.other, 0u);
    }
}

TEST(Wand, TipIsReturnedInWorldCoordinates) {
    const mesh::Quat turn = mesh::axis_angle(mesh::normalize({0.2f, 1, -0.3f}), 1.3f);
    const Vec3 hand{0.1f, -0.2f, 0.05f};
    for (const StyleCase& c : kStyles) {
        MeshBuilder b(turn, {3, 1, -2});
        const Vec3 tip = add_wand(b, hand, 0.061f, with_wand(c.style));
        const Vec3 local = hand + c.length * Vec3{-0.35f, 0.485f, 0.39f};
        const Vec3 expected = Vec3{3, 1, -2} + mesh::rotate(turn, local);
        EXPECT_NEAR(mesh::length(tip - expected), 0, 1e-5f) << c.style;
        EXPECT_EQ(b.rotation, turn) << "the builder transform is untouched";
        // The orb is centred on the tip: its two apexes sit 0.12012 above and below it.
        std::size_t apexes = 0;
        for (const auto& chunk : b.chunks)
            for (const auto& v : chunk.vertices) {
                const Vec3 up = mesh::rotate(turn, {0, 0.12012f, 0});
                if (mesh::length(v.position - (expected + up)) < 1e-5f) ++apexes;
            }
        EXPECT_GT(apexes, 0u) << c.style;
    }
}

TEST(Wand, ButtSitsBehindTheHand) {
    for (float butt : {0.061f, 0.2f}) {
        MeshBuilder b;
        add_wand(b, {}, butt, with_wand(0));
        const Vec3 dir = mesh::normalize({-0.35f, 0.485f, 0.39f});
        float lowest = 0;
        for (const auto& v : b.chunks[0].vertices) lowest = std::min(lowest, mesh::dot(v.position, dir));
        EXPECT_NEAR(lowest, -butt, 1e-5f);
    }
}

// Distance of p from the line through the origin along unit dir.
float off_axis(Vec3 p, Vec3 dir) { return mesh::length(p - mesh::dot(p, dir) * dir); }

TEST(Wand, CrownProngsRadiateAcrossTheShaft) {
    MeshBuilder b;
    const Vec3 tip = add_wand(b, {}, 0.061f, with_wand(2));
    const Vec3 dir = mesh::normalize(tip);
    const auto gold = bands_of(WAND_GOLD);
    std::set<std::pair<int, int>> long_ends, short_ends;
    for (const auto& v : b.chunks[0].vertices) {
        if (!gold.contains(v.colour)) continue;
        const Vec3 rel = v.position - tip;
        const float reach = mesh::length(rel);
        if (std::abs(mesh::dot(rel, dir)) > 1e-4f) continue;
        const auto key = std::pair{int(std::lround(rel.x * 1e4f)), int(std::lround(rel.z * 1e4f))};
        if (std::abs(reach - 0.222f) < 1e-5f) long_ends.insert(key);
        if (std::abs(reach - 0.158f) < 1e-5f) short_ends.insert(key);
    }
    EXPECT_EQ(long_ends.size(), 4u);
    EXPECT_EQ(short_ends.size(), 4u);
}

TEST(Wand, SpiralWindsAroundTheShaftBetween15And92Percent) {
    MeshBuilder b;
    const Vec3 tip = add_wand(b, {}, 0.061f, with_wand(4));
    const Vec3 dir = mesh::normalize(tip);
    const float len = mesh::length(tip);
    const auto glow = bands_of(GLOW_COLOURS[0]);
    float low = 1, high = 0;
    std::size_t spiral = 0;
    for (const auto& v : b.chunks[0].vertices) {
        if (!glow.contains(v.colour) || mesh::length(v.position - tip) < 0.13f) continue;  // not the orb
        ++spiral;
        const float along = mesh::dot(v.position, dir) / len;
        low = std::min(low, along);
        high = std::max(high, along);
        const float off = off_axis(v.position, dir);
        EXPECT_GE(off, 0.065f - 0.022f - 1e-4f);
        EXPECT_LE(off, 0.065f + 0.022f + 1e-4f);
    }
    EXPECT_GT(spiral, 0u);
    EXPECT_NEAR(low, 0.15f, 0.03f);
    EXPECT_NEAR(high, 0.92f, 0.03f);
}

TEST(Wand, CurlStaysInThePlaneOfTheShaftAndAcross) {
    MeshBuilder b;
    const Vec3 tip = add_wand(b, {}, 0.061f, with_wand(3));
    const Vec3 dir = mesh::normalize(tip);
    const Vec3 across = mesh::normalize(mesh::cross(dir, {0, 0, 1}));
    const Vec3 normal = mesh::cross(dir, across);
    const auto gold = bands_of(WAND_GOLD);
    std::size_t curl = 0;
    for (const auto& v : b.chunks[0].vertices) {
        const Vec3 rel = v.position - tip;
        if (!gold.contains(v.colour) || mesh::length(rel) < 0.183f - 0.062f) continue;  // collar and band lie lower
        if (mesh::dot(v.position, dir) < 0.1f) continue;                                   // the collar at the hand
        ++curl;
        EXPECT_LE(std::abs(mesh::dot(rel, normal)), 0.062f) << "within one radius of the plane";
        EXPECT_NEAR(mesh::length(rel), 0.183f, 0.062f);
    }
    EXPECT_GT(curl, 100u);
}

TEST(WandDeathTest, StylePastFourStops) {
    MeshBuilder b;
    EXPECT_DEATH(add_wand(b, {}, 0.061f, with_wand(5)), "wand");
}

}  // namespace
}  // namespace qlm::appearance
