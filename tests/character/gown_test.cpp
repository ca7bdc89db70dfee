// The gown wraps the legs: through the idle cycle no leg vertex between the belt and the hem
// shows through the cloth outside the front opening, whatever the outfit's length.
#include "appearance/appearance.h"
#include "model/character/character.h"
#include "model/character/motion.h"
#include "mesh/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace qlm::model {
namespace {

using appearance::Appearance;

// After the ground shadow's 12 quads each leg emits its thigh capsule (72 vertices), the knee
// (108), the boot shaft (19 sections of 16) and the shoe's two lathes (3 and 6 rings of 16).
constexpr std::size_t SHADOW_VERTICES = 12 * 4;
constexpr std::size_t LEG_VERTICES = 72 + 108 + 19 * 16 + 9 * 16;
constexpr std::size_t GOWN_COLUMNS = 32, GOWN_ROWS = 8;
constexpr std::size_t STUD_VERTICES = 2 * 2 * 5 * 4;

using Triangle = std::array<Vec3, 3>;

std::vector<Vec3> positions(const MeshBuilder& builder) {
    std::vector<Vec3> out;
    for (const MeshChunk& chunk : builder.chunks)
        for (const MeshVertex& v : chunk.vertices) out.push_back(v.position);
    return out;
}

// The gown's triangles as emitted: it starts at its back-left waist corner, each column is a
// strip of quads from the waist down, and outfit 3 puts a stud after every even column.
std::vector<Triangle> gown_triangles(const std::vector<Vec3>& all, const GownShape& gown, bool studs) {
    Vec3 first = gown.origin + gown.at(-1, 0);
    auto start = std::find(all.begin(), all.end(), first);
    EXPECT_NE(start, all.end());
    if (start == all.end()) return {};
    std::size_t at = static_cast<std::size_t>(start - all.begin());
    std::vector<Triangle> out;
    for (std::size_t column = 0; column < GOWN_COLUMNS; ++column) {
        for (std::size_t row = 0; row < GOWN_ROWS; ++row, at += 4) {
            const Vec3* q = &all[at];
            // Neighbouring quads of a strip share their edge.
            if (row > 0) { EXPECT_TRUE(q[0] == q[-1] && q[1] == q[-2]) << column << " " << row; }
            out.push_back({q[0], q[1], q[2]});
            out.push_back({q[0], q[2], q[3]});
        }
        if (studs && column % 2 == 0) at += STUD_VERTICES;
    }
    return out;
}

// Distance along the ray from `origin` in direction `dir` to the triangle, if it is hit.
std::optional<float> hit(Vec3 origin, Vec3 dir, const Triangle& t) {
    Vec3 e1 = t[1] - t[0], e2 = t[2] - t[0];
    Vec3 p = cross(dir, e2);
    float det = dot(e1, p);
    if (std::abs(det) < 1e-12f) return std::nullopt;
    Vec3 s = origin - t[0];
    float u = dot(s, p) / det;
    if (u < 0 || u > 1) return std::nullopt;
    Vec3 q = cross(s, e1);
    float v = dot(dir, q) / det;
    if (v < 0 || u + v > 1) return std::nullopt;
    float d = dot(e2, q) / det;
    if (d <= 0) return std::nullopt;
    return d;
}

struct Clearance {
    float least = 1e9f;       // how far inside the cloth the closest leg vertex stays
    std::size_t covered = 0;  // leg vertices with cloth around them
};

// How far inside the gown each leg vertex stays, measured along a level ray from the gown's
// axis through it. Vertices whose ray leaves through the front opening, or passes above the
// waist or below the hem, meet no cloth and are skipped.
Clearance clearance(const Appearance& look, const MotionState& motion, float clock) {
    Character c = build_character(look, motion, {0, 0, 0, 0}, {0, 0, 0}, clock, true, 0);
    GownShape gown = figure_gown(look, motion, {0, 0, 0, 0}, clock);
    std::vector<Vec3> all = positions(c.builder);
    std::vector<Triangle> cloth = gown_triangles(all, gown, look.outfit == 3);
    EXPECT_FALSE(cloth.empty());
    // The legs end where the right arm starts with its shoulder, far above them.
    EXPECT_GT(all[SHADOW_VERTICES + 2 * LEG_VERTICES].y, 1.2f);

    Clearance result;
    for (std::size_t i = SHADOW_VERTICES; i < SHADOW_VERTICES + 2 * LEG_VERTICES; ++i) {
        Vec3 p = all[i];
        EXPECT_LT(p.y, gown.origin.y + 0.05f);
        Vec3 axis{gown.origin.x, p.y, gown.origin.z};
        Vec3 out = p - axis;
        float reach = length(out);
        if (reach < 1e-3f) continue;
        Vec3 dir = (1 / reach) * out;
        std::optional<float> nearest;
        for (const Triangle& t : cloth) {
            float low = std::min({t[0].y, t[1].y, t[2].y}), high = std::max({t[0].y, t[1].y, t[2].y});
            if (p.y < low || p.y > high) continue;
            if (auto d = hit(axis, dir, t); d && (!nearest || *d < *nearest)) nearest = d;
        }
        if (!nearest) continue;
        result.least = std::min(result.least, *nearest - reach);
        ++result.covered;
    }
    return result;
}

MotionState standing() {
    MotionState motion;
    update_motion(motion, {}, {0, 0, 0}, 1.0f / 60);
    return motion;
}

TEST(Gown, CoversTheLegsThroughTheIdleCycle) {
    // A spread over the slow sway and breathing periods, and two moments where the knee once
    // showed in the preview.
    std::vector<float> clocks{2.0f, 4.37f};
    for (int k = 0; k < 40; ++k) clocks.push_back(0.31f * k);
    for (std::uint64_t outfit = 0; outfit < 4; ++outfit) {
        Appearance look;
        look.outfit = outfit;
        for (float clock : clocks) {
            Clearance c = clearance(look, standing(), clock);
            EXPECT_GE(c.least, 0.0f) << outfit << " " << clock;
            // At least the thighs, under the shortest gown too.
            EXPECT_GT(c.covered, 100u) << outfit << " " << clock;
        }
    }
}

}  // namespace
}  // namespace qlm::model
