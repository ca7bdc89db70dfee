#include "mesh/flat_primitives.h"
#include "mesh_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <tuple>

namespace qlm::mesh {
namespace {

using testing::distance;
using testing::finite;
using testing::index_count;
using testing::vertex_count;

constexpr float PI = std::numbers::pi_v<float>;
constexpr Vec3 LIGHT{-0.55f, 0.77f, 0.32f};

void expect_rgba(Rgba actual, Rgba expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_EQ(actual.a, 1.0f) << what;
}

TEST(FlatShade, FourBandsOnWhite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; Vec3 normal; Rgba colour; };
    const Case cases[] = {
        {"toward the light: lit, capped at 1", 3 * LIGHT, {1, 1, 1}},
        {"away from the light: shadow", -LIGHT, {0.70f, 0.78f, 0.945f}},
        {"zero normal: m = 0", {0, 0, 0}, {0.83f, 0.89f, 0.99f}},
        {"NaN normal counts as zero", {nan, 0, 1}, {0.83f, 0.89f, 0.99f}},
        {"infinite normal counts as zero", {std::numeric_limits<float>::infinity(), 0, 0}, {0.83f, 0.89f, 0.99f}},
        {"m = 0.32: unchanged", {0, 0, 1}, {1, 1, 1}},
        {"m = 0.77: lit", {0, 1, 0}, {1, 1, 1}},
        {"m = -0.55: shadow", {1, 0, 0}, {0.70f, 0.78f, 0.945f}},
        {"m = -0.32: shadow", {0, 0, -1}, {0.70f, 0.78f, 0.945f}},
    };
    MeshBuilder b;
    for (const Case& c : cases) expect_rgba(flat_shade(b, c.normal, 0xFFFFFF), c.colour, c.name);
}

TEST(FlatShade, BandsScaleEachChannel) {
    MeshBuilder b;
    const float r = 0x80 / 255.0f, g = 0x40 / 255.0f, bl = 0x20 / 255.0f;
    expect_rgba(flat_shade(b, LIGHT, 0x804020), {r * 1.1f, g * 1.1f, bl * 1.1f}, "lit");
    expect_rgba(flat_shade(b, {0, 0, 1}, 0x804020), {r, g, bl}, "plain");
    expect_rgba(flat_shade(b, {}, 0x804020), {r * 0.83f, g * 0.89f, bl * 0.99f}, "dim");
    expect_rgba(flat_shade(b, -LIGHT, 0x804020), {r * 0.68f + 0.02f, g * 0.75f + 0.03f, bl * 0.88f + 0.065f}, "shadow");
    expect_rgba(flat_shade(b, LIGHT, 0xFF804020), flat_shade(b, LIGHT, 0x804020), "top byte ignored");
}

TEST(FlatShade, LightsAfterTheBuilderRotation) {
    MeshBuilder b(axis_angle({0, 1, 0}, PI), {});
    // Locally (-1,0,0) faces m = 0.55 (plain); turned half round it faces +x (shadow).
    expect_rgba(flat_shade(b, {-1, 0, 0}, 0xFFFFFF), {0.70f, 0.78f, 0.945f}, "turned away");
    expect_rgba(flat_shade(b, {1, 0, 0}, 0xFFFFFF), {1, 1, 1}, "turned toward");
}

struct TaperCountCase { float r0, r1; int segments; std::size_t quads; };
constexpr TaperCountCase kTaperCounts[] = {
    {0.5f, 0.25f, 7, 21}, {0, 0.25f, 6, 12}, {0.5f, 0, 5, 10}, {0, 0, 4, 4},
    {0.5f, 0.5f, 0, 0},   {0.5f, 0.5f, -3, 0}, {-0.1f, 0.2f, 3, 6},
};

TEST(Taper, QuadsPerSegmentDependOnWhichEndsHaveARadius) {
    for (const auto& c : kTaperCounts) {
        MeshBuilder b;
        add_taper(b, {0, 0, 0}, {0, 1, 0}, c.r0, c.r1, c.segments, 0x336699);
        EXPECT_EQ(vertex_count(b), 4 * c.quads) << c.r0 << " " << c.r1 << " " << c.segments;
        EXPECT_EQ(index_count(b), 6 * c.quads) << c.r0 << " " << c.r1 << " " << c.segments;
        if (c.quads == 0) {
            EXPECT_TRUE(b.chunks.empty()) << "nothing emitted, not even an empty chunk";
        }
    }
}

TEST(Taper, FacetsAreOffsetByHalfAStep) {
    MeshBuilder b;
    add_taper(b, {0, 0, 0}, {0, 2, 0}, 0.5f, 0.25f, 4, 0xFFFFFF);
    const auto& v = b.chunks[0].vertices;
    // Along +y the frame is e1 = +x, e2 = -z; the first facet starts at 45 degrees.
    const float s = std::sqrt(0.5f);
    const Vec3 expected[4] = {{0.5f * s, 0, -0.5f * s}, {0.25f * s, 2, -0.25f * s},
                              {-0.25f * s, 2, -0.25f * s}, {-0.5f * s, 0, -0.5f * s}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].position.x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(v[i].position.y, expected[i].y, 1e-6f) << i;
        EXPECT_NEAR(v[i].position.z, expected[i].z, 1e-6f) << i;
    }
    // Segment order: side, cap at p1, cap at p0.
    EXPECT_EQ(v[4].position, (Vec3{0, 2, 0}));
    EXPECT_EQ(v[7].position, (Vec3{0, 2, 0}));
    EXPECT_EQ(v[8].position, (Vec3{0, 0, 0}));
    EXPECT_EQ(v[4].colour, to_bytes(flat_shade(b, {0, 1, 0}, 0xFFFFFF)));
    EXPECT_EQ(v[8].colour, to_bytes(flat_shade(b, {0, -1, 0}, 0xFFFFFF)));
    // The first side faces -z (between its two edges): m = -0.32, the shadow band.
    EXPECT_EQ(v[0].colour, to_bytes(flat_shade(b, {0, 0, -1}, 0xFFFFFF)));
}

TEST(Taper, ConeSharesItsApexAndCapsOnlyTheWideEnd) {
    MeshBuilder b;
    add_taper(b, {1, 1, 1}, {1, 2, 1}, 0, 0.3f, 6, 0xFFFFFF);
    const auto& v = b.chunks[0].vertices;
    ASSERT_EQ(v.size(), 6u * 8);
    for (int seg = 0; seg < 6; ++seg) {
        const MeshVertex* side = &v[seg * 8];
        EXPECT_EQ(side[0].position, side[3].position) << "apex corners coincide";
        EXPECT_EQ(side[0].position, (Vec3{1, 1, 1}));
        EXPECT_EQ(side[4].position, (Vec3{1, 2, 1})) << "cap at p1";
    }
}

TEST(Taper, CoincidentEndsCollapseOntoTheStart) {
    MeshBuilder b;
    add_taper(b, {0.5f, 0.25f, -1}, {0.5f, 0.25f, -1}, 0.3f, 0.2f, 5, 0xFFFFFF);
    ASSERT_EQ(vertex_count(b), 4u * 15);
    const ColourBytes dim = to_bytes(flat_shade(b, {}, 0xFFFFFF));
    for (const auto& vertex : b.chunks[0].vertices) {
        EXPECT_EQ(vertex.position, (Vec3{0.5f, 0.25f, -1}));
        EXPECT_EQ(vertex.colour, dim);
    }
}

TEST(Taper, NearlyVerticalAxisUsesTheOtherHelper) {
    MeshBuilder b;
    add_taper(b, {0, 0, 0}, {0, 0, 1}, 0.1f, 0.1f, 8, 0xFFFFFF);
    for (const auto& vertex : b.chunks[0].vertices) {
        ASSERT_TRUE(finite(vertex.position));
        const float radial = std::hypot(vertex.position.x, vertex.position.y);
        EXPECT_TRUE(std::abs(radial - 0.1f) < 1e-6f || radial < 1e-6f) << radial;
    }
}

TEST(Gem, DoublePyramidWithBothInnerCaps) {
    MeshBuilder b;
    add_gem(b, {1, 2, 3}, 0.1f, 0x85EFFF);
    EXPECT_EQ(vertex_count(b), 80u);
    EXPECT_EQ(index_count(b), 120u);
    float low = 10, high = -10, widest = 0;
    std::size_t at_centre = 0;
    for (const auto& v : b.chunks[0].vertices) {
        low = std::min(low, v.position.y);
        high = std::max(high, v.position.y);
        widest = std::max(widest, std::hypot(v.position.x - 1, v.position.z - 3));
        if (v.position == Vec3{1, 2, 3}) ++at_centre;
    }
    EXPECT_NEAR(low, 2 - 0.143f, 1e-6f);
    EXPECT_NEAR(high, 2 + 0.143f, 1e-6f);
    EXPECT_NEAR(widest, 0.1f, 1e-6f);
    EXPECT_EQ(at_centre, 20u) << "two corners of each of the 10 inner cap quads";
}

TEST(Taper, HalfTurnMovesPointsAndChangesBands) {
    MeshBuilder plain;
    MeshBuilder turned(axis_angle({0, 1, 0}, PI), {});
    add_taper(plain, {0, 0, 0}, {0, 1, 0}, 0.2f, 0.2f, 6, 0xFFFFFF);
    add_taper(turned, {0, 0, 0}, {0, 1, 0}, 0.2f, 0.2f, 6, 0xFFFFFF);
    const auto& a = plain.chunks[0].vertices;
    const auto& t = turned.chunks[0].vertices;
    ASSERT_EQ(a.size(), t.size());
    std::size_t band_changes = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(t[i].position.x, -a[i].position.x, 1e-6f);
        EXPECT_NEAR(t[i].position.z, -a[i].position.z, 1e-6f);
        EXPECT_NEAR(t[i].position.y, a[i].position.y, 1e-6f);
        if (t[i].colour != a[i].colour) ++band_changes;
    }
    EXPECT_GT(band_changes, 0u);
    EXPECT_EQ(t[4].colour, a[4].colour) << "the top cap faces up either way";
}

}  // namespace
}  // namespace qlm::mesh
