// Hair and headwear: the flipped pointed-hat tip, no hair for style 5, no tuck without
// headwear, the tuck itself, the drape, and the highlight colour rule.
#include "accessories/hair.h"
#include "accessories/headwear.h"
#include "mesh/smooth/deform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qlm::accessories {
namespace {

using mesh::MeshBuilder;
using mesh::Quat;
using mesh::Vec3;

std::size_t vertex_count(const MeshBuilder& builder) {
    std::size_t n = 0;
    for (const auto& chunk : builder.chunks) n += chunk.vertices.size();
    return n;
}

// Mean x of the vertices high above the head, where only the hat's tip reaches.
float tip_centre_x(const MeshBuilder& builder) {
    float sum = 0;
    int n = 0;
    for (const auto& chunk : builder.chunks)
        for (const auto& v : chunk.vertices)
            if (v.position.y > 0.62f) sum += v.position.x, ++n;
    return n ? sum / n : 0;
}

TEST(PointedHat, TipFlipsForExactlyOneAppearance) {
    EXPECT_EQ(pointed_tip_side(FLIPPED_TIP_APPEARANCE), 1.0f);
    EXPECT_EQ(pointed_tip_side(Appearance{}), -1.0f);
    // Each single-field change of the one look droops the tip to the right again.
    for (std::size_t field = 0; field < appearance::APPEARANCE_FIELD_COUNT; ++field) {
        Appearance a = FLIPPED_TIP_APPEARANCE;
        std::uint64_t* values = &a.skin;
        values[field] = (values[field] + 1) % appearance::APPEARANCE_OPTION_COUNTS[field];
        EXPECT_EQ(pointed_tip_side(a), -1.0f) << field;
    }
    MeshBuilder flipped, usual;
    build_headwear(flipped, FLIPPED_TIP_APPEARANCE);
    Appearance same_hat = FLIPPED_TIP_APPEARANCE;
    same_hat.skin = 3;
    build_headwear(usual, same_hat);
    // The drooping tip is all that rises above the crown's point: its middle shows the side.
    EXPECT_GT(tip_centre_x(flipped), 0.15f);
    EXPECT_LT(tip_centre_x(usual), -0.15f);
    EXPECT_NEAR(tip_centre_x(flipped), -tip_centre_x(usual), 1e-3f);
}

TEST(Hair, StyleFiveBuildsNoHair) {
    Appearance bald;
    bald.hair_style = BALD;
    for (std::uint64_t headwear = 0; headwear < 5; ++headwear) {
        bald.headwear = headwear;
        MeshBuilder builder;
        build_fitted_hair(builder, bald, {}, {});
        build_hair(builder, bald, {}, HairPass::Back);
        build_hair(builder, bald, {}, HairPass::Front);
        EXPECT_EQ(vertex_count(builder), 0u) << headwear;
    }
    for (std::uint64_t style = 0; style < BALD; ++style) {
        Appearance a;
        a.hair_style = style;
        MeshBuilder builder;
        build_fitted_hair(builder, a, {}, {{}, {0, 0.77f, 0.014f}});
        EXPECT_GT(vertex_count(builder), 1000u) << style;
    }
}

TEST(Hair, NoHeadwearNoTuck) {
    Appearance bare;
    bare.headwear = NO_HEADWEAR;
    Appearance hatted;
    const HeadPlacement head{{}, {0, 0.77f, 0.014f}};
    const Vec3 above_band[] = {{0.3f, 0.2f, 0}, {0, 0.25f, -0.29f}, {0.21f, 0.3f, 0.2f}};
    for (Vec3 p : above_band) {
        Vec3 kept = fit_hair(p, bare, head);
        EXPECT_EQ(std::memcmp(&kept, &p, sizeof p), 0);
        Vec3 tucked = fit_hair(p, hatted, head);
        EXPECT_LT(std::hypot(tucked.x, tucked.z), std::hypot(p.x, p.z) - 0.01f);
        EXPECT_LT(std::hypot(tucked.x, tucked.z), 0.273f + 0.0081f);
        EXPECT_EQ(tucked.y, p.y);
    }
    // Below the band a hat leaves the hair as it is.
    Vec3 low{0.3f, 0.0f, 0};
    Vec3 same = fit_hair(low, hatted, head);
    EXPECT_EQ(std::memcmp(&same, &low, sizeof low), 0);
    // The circlet holds the hair tighter, at 0.247.
    Appearance circlet;
    circlet.headwear = CIRCLET;
    Vec3 held = fit_hair({0.3f, 0.2f, 0}, circlet, head);
    EXPECT_LT(held.x, 0.247f + 0.0081f);
}

TEST(Hair, DrapeKeepsHairOutOfTheShouldersAndNeck) {
    Appearance long_hair;
    long_hair.hair_style = 1;
    long_hair.headwear = NO_HEADWEAR;
    const HeadPlacement head{{}, {0, 0.77f, 0.014f}};
    // In the head frame, y = -0.25 lies 0.52 above the pelvis: inside the mantle at the
    // shoulder, and inside the neck at the centre.
    Vec3 shoulder{0.25f, -0.25f, 0.02f};
    Vec3 draped = fit_hair(shoulder, long_hair, head);
    EXPECT_GT(draped.y - shoulder.y + std::abs(draped.x) - std::abs(shoulder.x), 0.05f);
    Vec3 neck{0.03f, -0.2f, 0.0f};
    Vec3 pushed = fit_hair(neck, long_hair, head);
    EXPECT_GE(std::hypot(pushed.x, pushed.z + head.position.z), 0.1f);
    // Above y = -0.06 the drape never acts.
    Vec3 ear{0.25f, -0.05f, 0.02f};
    Vec3 untouched = fit_hair(ear, long_hair, head);
    EXPECT_EQ(std::memcmp(&untouched, &ear, sizeof ear), 0);
}

// Where the head sits on the neck for a given turn and nod, as the figure places it.
HeadPlacement head_on_neck(float yaw, float pitch) {
    Quat turn = Quat{0, std::sin(yaw / 2), 0, std::cos(yaw / 2)} * Quat{std::sin(pitch / 2), 0, 0, std::cos(pitch / 2)};
    return {turn, Vec3{0, 0.66f, 0} + mesh::rotate(turn, {0, 0.11f, 0.014f})};
}

const HeadPlacement kHeadPoses[] = {
    head_on_neck(0, 0.03f), head_on_neck(0.12f, 0.03f), head_on_neck(-0.12f, 0.07f), head_on_neck(0.06f, -0.01f),
};

std::vector<Vec3> fitted_vertices(const Appearance& appearance, const HeadPlacement& head) {
    MeshBuilder builder;
    build_fitted_hair(builder, appearance, {}, head);
    std::vector<Vec3> out;
    for (const auto& chunk : builder.chunks)
        for (const auto& v : chunk.vertices) out.push_back({v.position.x, v.position.y, v.position.z});
    return out;
}

// (height, x radius, z radius) rings of a lathe, linearly interpolated.
struct Ring { float h, rx, rz; };
constexpr Ring kMantle[] = {{0.402f, 0.401f, 0.217f}, {0.423f, 0.398f, 0.215f}, {0.471f, 0.38f, 0.206f},
                            {0.551f, 0.341f, 0.176f}, {0.583f, 0.254f, 0.143f}, {0.589f, 0.16f, 0.125f},
                            {0.597f, 0.15f, 0.121f},  {0.6f, 0.107f, 0.102f}};
constexpr Ring kUpperTorso[] = {{0.134f, 0.192f, 0.145f}, {0.169f, 0.186f, 0.141f}, {0.34f, 0.235f, 0.17f},
                                {0.455f, 0.264f, 0.161f}, {0.496f, 0.259f, 0.133f}, {0.564f, 0.104f, 0.09f}};

bool inside_lathe(std::span<const Ring> rings, Vec3 p) {
    for (std::size_t k = 1; k < rings.size(); ++k) {
        const Ring &a = rings[k - 1], &b = rings[k];
        if (p.y < a.h || p.y > b.h) continue;
        float t = (p.y - a.h) / (b.h - a.h);
        float rx = a.rx + t * (b.rx - a.rx), rz = a.rz + t * (b.rz - a.rz);
        if ((p.x / rx) * (p.x / rx) + (p.z / rz) * (p.z / rz) < 1) return true;
    }
    return false;
}

// The figure's neck, shoulders, mantle and chest in the chest frame (origin at the pelvis).
const char* body_part_holding(Vec3 p) {
    float neck = 0.089f + (p.y - 0.52f) / 0.14f * (0.075f - 0.089f);
    if (p.y > 0.52f && p.y < 0.66f && std::hypot(p.x, p.z) < neck) return "neck";
    for (float side : {-1.0f, 1.0f}) {
        if (mesh::length(p - Vec3{side * 0.238f, 0.491f, 0}) < 0.102f) return "shoulder";
    }
    if (inside_lathe(kMantle, p)) return "mantle";
    if (inside_lathe(kUpperTorso, p)) return "chest";
    return nullptr;
}

TEST(Hair, DrapeKeepsEveryStyleOutsideTheBody) {
    for (std::uint64_t style = 0; style < BALD; ++style)
        for (const HeadPlacement& head : kHeadPoses) {
            Appearance a;
            a.hair_style = style;
            a.headwear = NO_HEADWEAR;
            for (Vec3 p : fitted_vertices(a, head)) {
                if (p.y >= -0.06f) continue;
                Vec3 chest = mesh::rotate(head.rotation, p) + head.position;
                const char* part = body_part_holding(chest);
                ASSERT_EQ(part, nullptr) << "style " << style << " at " << chest.x << ", " << chest.y << ", " << chest.z;
                // Short hair rests above the shoulder line.
                if (style == 0 || style >= 3) {
                    ASSERT_GE(chest.y, 0.491f + 0.142f - 1e-4f) << style;
                }
            }
        }
}

TEST(Hair, BraidBeadsStayRoundOnTheChest) {
    Appearance braid;
    braid.hair_style = 2;
    braid.headwear = NO_HEADWEAR;
    // Front pass order: five fringe locks, then per side a lock, nine beads, the tie and the tuft.
    constexpr std::size_t LOBE = 80, BEAD = 108, CAPSULE = 72;
    const std::size_t back = fitted_vertices(braid, {}).size() - (5 * LOBE + 2 * (LOBE + 9 * BEAD + CAPSULE + LOBE));
    for (const HeadPlacement& head : kHeadPoses) {
        std::vector<Vec3> all = fitted_vertices(braid, head);
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 9; ++i) {
                std::size_t first = back + 5 * LOBE + side * (LOBE + 9 * BEAD + CAPSULE + LOBE) + LOBE + i * BEAD;
                Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
                for (std::size_t k = first; k < first + BEAD; ++k) {
                    const Vec3& p = all[k];
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                }
                float f = 1 - 0.42f * i / 10;
                // Untouched, a bead spans exactly twice its radius along each axis: its columns include the axes.
                EXPECT_NEAR(hi.x - lo.x, 2 * 0.058f * f, 0.12f * 2 * 0.058f * f) << side << " bead " << i;
                EXPECT_NEAR(hi.y - lo.y, 2 * 0.079f * f, 0.12f * 2 * 0.079f * f) << side << " bead " << i;
                EXPECT_NEAR(hi.z - lo.z, 2 * 0.056f * f, 0.12f * 2 * 0.056f * f) << side << " bead " << i;
            }
    }
}

std::vector<Vec3> pass_vertices(std::uint64_t style, HairPass pass) {
    Appearance a;
    a.hair_style = style;
    MeshBuilder builder;
    build_hair(builder, a, {}, pass);
    std::vector<Vec3> out;
    for (const auto& chunk : builder.chunks)
        for (const auto& v : chunk.vertices) out.push_back({v.position.x, v.position.y, v.position.z});
    return out;
}

Vec3 mean(const std::vector<Vec3>& v, std::size_t first, std::size_t count, std::size_t stride) {
    Vec3 sum;
    for (std::size_t k = 0; k < count; ++k) sum = sum + v[first + k * stride];
    return (1.0f / count) * sum;
}

void expect_near(Vec3 got, Vec3 want, float tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST(Hair, FringeLocksFollowTheirTable) {
    struct Lock { Vec3 p0, p1, p2; bool highlight; };
    struct Fringe { std::uint64_t style; Lock locks[5]; };
    const Fringe fringes[] = {
        {0, {{{-0.00606f, 0.283f, 0.024f}, {-0.142f, 0.171f, 0.25255722f}, {-0.203f, 0.035430998f, 0.1796392f}, true},
             {{0.02447f, 0.283f, 0.024f}, {-0.071f, 0.171f, 0.29338932f}, {-0.118f, 0.08471607f, 0.2129098f}, false},
             {{0.055f, 0.283f, 0.024f}, {0, 0.171f, 0.307f}, {-0.033f, 0.087f, 0.224f}, false},
             {{0.08553f, 0.283f, 0.024f}, {0.071f, 0.171f, 0.29338932f}, {0.052f, 0.059283927f, 0.2129098f}, true},
             {{0.11606f, 0.283f, 0.024f}, {0.142f, 0.171f, 0.25255722f}, {0.137f, 0.078568995f, 0.1796392f}, false}}},
        {4, {{{0.01994f, 0.283f, 0.024f}, {-0.142f, 0.238f, 0.25255722f}, {-0.221f, 0.035430998f, 0.1796392f}, true},
             {{0.05047f, 0.283f, 0.024f}, {-0.071f, 0.238f, 0.29338932f}, {-0.15f, 0.08471607f, 0.2129098f}, false},
             {{0.081f, 0.283f, 0.024f}, {0, 0.238f, 0.307f}, {-0.079f, 0.087f, 0.224f}, false},
             {{0.11153f, 0.283f, 0.024f}, {0.071f, 0.238f, 0.29338932f}, {-0.008f, 0.059283927f, 0.2129098f}, true},
             {{0.14206f, 0.283f, 0.024f}, {0.142f, 0.238f, 0.25255722f}, {0.063f, 0.078568995f, 0.1796392f}, false}}},
    };
    constexpr std::size_t LOBE = 80, SECTIONS = 8, COLUMNS = 10;
    // Every style but 4 shares the first fringe; 1 stands in for them beside 0.
    for (auto [style, fringe] : {std::pair{0, &fringes[0]}, std::pair{1, &fringes[0]}, std::pair{4, &fringes[1]}}) {
        std::vector<Vec3> v = pass_vertices(style, HairPass::Front);
        auto table = fringe_locks(style);
        for (int k = 0; k < 5; ++k) {
            const Lock& want = fringe->locks[k];
            std::string what = "style " + std::to_string(style) + " lock " + std::to_string(k + 1);
            EXPECT_EQ(table[k].highlight, want.highlight) << what;
            // Each section's centre lies on the curve: the first at P0, the last (a point) at P2.
            std::size_t first = k * LOBE;
            Vec3 p0 = mean(v, first, COLUMNS, SECTIONS), p2 = v[first + 7];
            float t = 4.0f / 7;
            Vec3 c = mean(v, first + 4, COLUMNS, SECTIONS);
            Vec3 p1 = (1 / (2 * t * (1 - t))) * (c - (1 - t) * (1 - t) * p0 - t * t * p2);
            expect_near(p0, want.p0, 1e-5f, what + " P0");
            expect_near(p1, want.p1, 1e-5f, what + " P1");
            expect_near(p2, want.p2, 1e-5f, what + " P2");
        }
    }
}

// Half the extent of one ellipsoid's vertices along each axis: its radii.
Vec3 half_extent(const std::vector<Vec3>& v, std::size_t first, std::size_t count) {
    Vec3 lo = v[first], hi = v[first];
    for (std::size_t k = first; k < first + count; ++k) {
        lo = {std::min(lo.x, v[k].x), std::min(lo.y, v[k].y), std::min(lo.z, v[k].z)};
        hi = {std::max(hi.x, v[k].x), std::max(hi.y, v[k].y), std::max(hi.z, v[k].z)};
    }
    return 0.5f * (hi - lo);
}

TEST(Hair, BeadAndTieSizes) {
    constexpr std::size_t LOBE = 80, BEAD = 108, CAP = 2 * BEAD, SIDE = LOBE + 9 * BEAD + 72 + LOBE;
    std::vector<Vec3> braid = pass_vertices(BRAID, HairPass::Front);
    std::vector<Vec3> beaded = pass_vertices(BEADED, HairPass::Back);
    struct Bead { const std::vector<Vec3>* pass; std::size_t first; Vec3 radii; };
    std::vector<Bead> beads;
    constexpr float SHRINK[9] = {1, 0.958f, 0.916f, 0.874f, 0.832f, 0.79f, 0.748f, 0.706f, 0.664f};
    for (std::size_t side = 0; side < 2; ++side)
        for (std::size_t i = 0; i < 9; ++i)
            beads.push_back({.pass = &braid,
                             .first = 5 * LOBE + side * SIDE + LOBE + i * BEAD,
                             .radii = SHRINK[i] * Vec3{0.058f, 0.079f, 0.056f}});
    // The crown's seven beads, then two after each of the eleven locks.
    for (std::size_t i = 0; i < 7; ++i)
        beads.push_back({.pass = &beaded, .first = CAP + i * BEAD, .radii = {0.047f, 0.043f, 0.093f}});
    for (std::size_t lock = 0; lock < 11; ++lock)
        for (std::size_t k = 0; k < 2; ++k)
            beads.push_back({.pass = &beaded,
                             .first = CAP + 7 * BEAD + lock * (LOBE + 2 * BEAD) + LOBE + k * BEAD,
                             .radii = {0.028f, 0.03f, 0.087f}});
    for (const Bead& bead : beads)
        expect_near(half_extent(*bead.pass, bead.first, BEAD), bead.radii, 1e-5f, "bead at " + std::to_string(bead.first));

    // The tie: a capsule whose two middle sections carry its end radii.
    for (std::size_t side = 0; side < 2; ++side) {
        std::size_t tie = 5 * LOBE + side * SIDE + LOBE + 9 * BEAD;
        for (auto [section, radius] : {std::pair{2, 0.046f}, std::pair{3, 0.042f}}) {
            Vec3 centre = mean(braid, tie + section, 12, 6);
            EXPECT_NEAR(mesh::length(braid[tie + section] - centre), radius, 1e-6f) << side << " " << section;
        }
    }
}

TEST(Hair, BackLockLengths) {
    // The eleven locks follow the two cap ellipsoids (and, with beads, the crown); a lock's
    // root is its first section's centre and its tip its last section.
    constexpr std::size_t LOBE = 80, BEAD = 108, CAP = 2 * BEAD;
    auto lock_ends = [&](std::uint64_t style, int i) {
        std::vector<Vec3> v = pass_vertices(style, HairPass::Back);
        std::size_t first = style == BEADED ? CAP + 7 * BEAD + (i + 5) * (LOBE + 2 * BEAD) : CAP + (i + 5) * LOBE;
        return std::pair{mean(v, first, 10, 8), v[first + 7]};
    };
    for (int i = -5; i <= 5; ++i) {
        for (std::uint64_t style : {0, 2, 3, 4}) {
            auto [root, tip] = lock_ends(style, i);
            EXPECT_NEAR(mesh::length(tip - root), 0.165f, 1e-4f) << style << " " << i;
            EXPECT_NEAR(root.y - tip.y, 0.012f, 1e-4f) << style << " " << i;
        }
        float lateral = std::abs(std::sin(0.299f * i));
        auto [root, tip] = lock_ends(LONG_HAIR, i);
        EXPECT_NEAR(mesh::length(tip - root), 0.51f + 0.18f * lateral, 1e-4f) << i;
        EXPECT_NEAR(lock_ends(0, i).second.y - tip.y, 0.235f + 0.18f * lateral, 1e-4f) << i;
    }
}

TEST(Hair, HighlightLiftsEachChannel) {
    struct Case { std::uint32_t base, expected; };
    constexpr Case cases[] = {{0xFFFFFF, 0xFFFFFF}, {0x000000, 0x090909}, {0x211A2C, 0x2C2538}, {0xF6CA71, 0xFFE584}};
    for (auto c : cases) EXPECT_EQ(hair_highlight(c.base), c.expected) << std::hex << c.base;
}

TEST(Headwear, NoneBuildsNothingAndCircletGemsGlow) {
    Appearance none;
    none.headwear = NO_HEADWEAR;
    MeshBuilder empty;
    build_headwear(empty, none);
    EXPECT_EQ(vertex_count(empty), 0u);

    Appearance circlet;
    circlet.headwear = CIRCLET;
    circlet.glow_colour = 4;
    MeshBuilder builder;
    build_headwear(builder, circlet);
    // Three lathes of 32 segments, ten 4-sided cones and ten gems.
    EXPECT_EQ(vertex_count(builder), 32u * (2 + 2 + 3) + 10u * 4 * 2 * 4 + 10u * 80);
}


TEST(Headwear, LatheTables) {
    using Rings = std::vector<mesh::LatheSection>;
    struct Table { const char* name; std::span<const mesh::LatheSection> got; Rings want; };
    const Table tables[] = {
        {"brim underside", BRIM_UNDERSIDE,
         {{-0.043f, 0.213f, 0.213f, 0}, {-0.045f, 0.36f, 0.36f, 0}, {-0.008f, 0.53f, 0.53f, 0}, {0.004f, 0.545f, 0.545f, 0}}},
        {"brim edge", BRIM_EDGE, {{0.004f, 0.545f, 0.545f, 0}, {0.019f, 0.558f, 0.558f, 0}, {0.029f, 0.555f, 0.555f, 0}}},
        {"brim top", BRIM_TOP,
         {{0.029f, 0.555f, 0.555f, 0}, {0.031f, 0.549f, 0.549f, 0}, {-0.005f, 0.38f, 0.38f, 0}, {0, 0.341f, 0.341f, 0},
          {0.103f, 0.329f, 0.329f, 0}}},
        {"hat band", HAT_BAND, {{0.103f, 0.329f, 0.329f, 0}, {0.126f, 0.324f, 0.324f, 0}, {0.126f, 0.302f, 0.302f, 0}}},
        {"pointed crown", POINTED_CROWN,
         {{0.126f, 0.302f, 0.302f, 0}, {0.19f, 0.267f, 0.267f, 0}, {0.352f, 0.184f, 0.184f, -0.025f},
          {0.455f, 0.146f, 0.146f, -0.04f}, {0.53f, 0.1f, 0.1f, -0.05f}, {0.57f, 0, 0, -0.06f}}},
        {"tall crown", TALL_CROWN_LOW, {{0.126f, 0.302f, 0.302f, 0}, {0.342f, 0.194f, 0.194f, 0}}},
        {"tall crown band", TALL_CROWN_BAND, {{0.342f, 0.194f, 0.194f, 0}, {0.369f, 0.184f, 0.184f, 0}}},
        {"tall crown top", TALL_CROWN_HIGH, {{0.369f, 0.184f, 0.184f, 0}, {0.816f, 0.013f, 0.013f, 0}}},
        {"cap crown", CAP_CROWN,
         {{0.126f, 0.302f, 0.302f, 0}, {0.233f, 0.289f, 0.289f, 0}, {0.266f, 0.255f, 0.255f, 0}, {0.252f, 0, 0, 0}}},
        {"circlet rim", CIRCLET_LOW, {{0.117f, 0.265f, 0.261f, 0}, {0.133f, 0.274f, 0.268f, 0}}},
        {"circlet band", CIRCLET_BAND, {{0.133f, 0.274f, 0.268f, 0}, {0.176f, 0.277f, 0.269f, 0}}},
        {"circlet top", CIRCLET_HIGH, {{0.176f, 0.277f, 0.269f, 0}, {0.195f, 0.28f, 0.274f, 0}, {0.196f, 0.23f, 0.23f, 0}}},
    };
    for (const Table& t : tables) {
        ASSERT_EQ(t.got.size(), t.want.size()) << t.name;
        for (std::size_t k = 0; k < t.want.size(); ++k) {
            const mesh::LatheSection &got = t.got[k], &want = t.want[k];
            EXPECT_TRUE(got.h == want.h && got.rx == want.rx && got.rz == want.rz && got.dz == want.dz)
                << t.name << " ring " << k;
        }
    }
}

}  // namespace
}  // namespace qlm::accessories
