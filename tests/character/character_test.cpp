// build_character: repeatable geometry, the facing turning everything including the light,
// the wand, each outfit's extras, and the soft limits of the reach solver.
#include "appearance/appearance.h"
#include "model/character/character.h"
#include "model/character/motion.h"
#include "mesh/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qlm::model {
namespace {

using appearance::Appearance;

MotionState at_rest(float facing) {
    MotionState motion;
    update_motion(motion, {.facing = facing}, {0, 0, 0}, 1.0f / 60);
    return motion;
}

Character figure(const Appearance& appearance, float facing = -0.24f, float time = 3.3f, bool wand = true) {
    return build_character(appearance, at_rest(facing), {facing, 0, 0, 0}, {0, 0, 0}, time, wand, 0);
}

std::size_t vertex_count(const MeshBuilder& builder) {
    std::size_t n = 0;
    for (const MeshChunk& chunk : builder.chunks) n += chunk.vertices.size();
    return n;
}

std::size_t count_colour(const MeshBuilder& builder, ColourBytes colour) {
    std::size_t n = 0;
    for (const MeshChunk& chunk : builder.chunks)
        for (const MeshVertex& v : chunk.vertices) n += v.colour == colour;
    return n;
}

TEST(BuildCharacter, SameClockSameGeometry) {
    Character a = figure(Appearance{}), b = figure(Appearance{});
    ASSERT_EQ(a.builder.chunks.size(), b.builder.chunks.size());
    for (std::size_t c = 0; c < a.builder.chunks.size(); ++c) {
        const MeshChunk &x = a.builder.chunks[c], &y = b.builder.chunks[c];
        ASSERT_EQ(x.vertices.size(), y.vertices.size());
        EXPECT_EQ(x.indices, y.indices);
        for (std::size_t v = 0; v < x.vertices.size(); ++v) {
            ASSERT_EQ(x.vertices[v].position, y.vertices[v].position);
            ASSERT_EQ(x.vertices[v].colour, y.vertices[v].colour);
        }
    }
    EXPECT_EQ(a.wand_tip, b.wand_tip);
    // Another moment moves the idle animation.
    Character later = figure(Appearance{}, -0.24f, 4.1f);
    EXPECT_NE(later.wand_tip, a.wand_tip);
}

TEST(BuildCharacter, FacingPiTurnsEverythingAndItsLight) {
    Character front = figure(Appearance{}, 0), back = figure(Appearance{}, std::numbers::pi_v<float>);
    ASSERT_EQ(vertex_count(front.builder), vertex_count(back.builder));
    std::size_t recoloured = 0, total = 0;
    for (std::size_t c = 0; c < front.builder.chunks.size(); ++c) {
        const MeshChunk &f = front.builder.chunks[c], &b = back.builder.chunks[c];
        for (std::size_t v = 0; v < f.vertices.size(); ++v) {
            Vec3 p = f.vertices[v].position, q = b.vertices[v].position;
            ASSERT_NEAR(q.x, -p.x, 1e-4f);
            ASSERT_NEAR(q.y, p.y, 1e-4f);
            ASSERT_NEAR(q.z, -p.z, 1e-4f);
            recoloured += f.vertices[v].colour != b.vertices[v].colour;
            ++total;
        }
    }
    // Lit parts facing the light now face away: a large share of the colours change, while
    // unlit ones (gown, cape, face paint, shadow) stay.
    EXPECT_GT(recoloured, total / 3);
    EXPECT_LT(recoloured, total);
    // The ground shadow is the first thing built and turns with the rest.
    Vec3 shadow_centre = back.builder.chunks[0].vertices[0].position;
    EXPECT_NEAR(shadow_centre.x, -0.032f, 1e-5f);
    EXPECT_NEAR(shadow_centre.z, 0.025f, 1e-5f);
}

TEST(BuildCharacter, WandTipOrRoot) {
    Character with = figure(Appearance{}), without = figure(Appearance{}, -0.24f, 3.3f, false);
    EXPECT_EQ(without.wand_tip, (Vec3{0, 0, 0}));
    Character placed = build_character(Appearance{}, at_rest(0), {0, 0, 0, 0}, {2, 0, -1}, 3.3f, false, 0);
    EXPECT_EQ(placed.wand_tip, (Vec3{2, 0, -1}));
    // Held in the right hand (-x), raised in front of the body at about head height.
    EXPECT_LT(with.wand_tip.x, -0.4f);
    EXPECT_GT(with.wand_tip.y, 1.3f);
    EXPECT_GT(with.wand_tip.z, 0.3f);
    EXPECT_GT(vertex_count(with.builder), vertex_count(without.builder));
}

TEST(BuildCharacter, OutfitExtras) {
    Appearance plain, studded, bandolier;
    studded.outfit = 3;
    bandolier.outfit = 2;
    constexpr std::size_t GEM_VERTICES = 2 * 2 * 5 * 4;  // two tapers, 5 sides + 5 caps each
    // Outfit 3 differs from outfit 0 only by its circle of studs.
    EXPECT_EQ(vertex_count(figure(studded).builder) - vertex_count(figure(plain).builder), 16 * GEM_VERTICES);
    // Only outfit 2 lays the unlit leather bandolier of ten quads over the chest.
    ColourBytes strap = to_bytes(unpack_rgb(DARK_LEATHER));
    EXPECT_EQ(count_colour(figure(bandolier).builder, strap), 10u * 4);
    for (std::uint64_t outfit : {0u, 1u, 3u}) {
        Appearance a;
        a.outfit = outfit;
        EXPECT_EQ(count_colour(figure(a).builder, strap), 0u) << outfit;
    }
}

TEST(BuildCharacter, NoPrimitiveCrossesAChunkAndIndicesStayInRange) {
    for (std::uint64_t headwear = 0; headwear < 5; ++headwear) {
        Appearance a{7, 2, 7, 2, 7, headwear, 7, 4, 7};
        Character c = figure(a);
        EXPECT_LE(c.builder.chunks.size(), 16u);
        for (const MeshChunk& chunk : c.builder.chunks) {
            EXPECT_LE(chunk.indices.size(), 4800u + 576u);
            for (std::uint16_t i : chunk.indices) ASSERT_LT(i, chunk.vertices.size());
        }
    }
}

TEST(BuildCharacter, StandsOnTheGroundAndIsAboutTwoUnitsTall) {
    Appearance bare;
    bare.headwear = 4;
    Character c = figure(bare, 0);
    float low = 1e9f, high = -1e9f;
    for (const MeshChunk& chunk : c.builder.chunks)
        for (const MeshVertex& v : chunk.vertices) low = std::min(low, v.position.y), high = std::max(high, v.position.y);
    EXPECT_NEAR(low, 0, 0.005f);
    EXPECT_GT(high, 1.8f);
    EXPECT_LT(high, 2.2f);
}

TEST(ReachJoint, BendsTowardTheHintAndNeverStraightens) {
    Vec3 root{0, 1, 0}, end{0, 0.35f, 0};
    Vec3 knee = reach_joint(root, end, {0, 0.3f, 1}, 0.405f);
    EXPECT_NEAR(knee.y, 0.675f, 1e-5f);
    EXPECT_NEAR(knee.x, 0, 1e-6f);
    EXPECT_NEAR(knee.z, std::sqrt(0.405f * 0.405f - 0.325f * 0.325f), 1e-4f);
    // Nearly straight, the soft limit keeps a bend of at least 0.02.
    Vec3 almost = reach_joint({0, 0, 0}, {0, -0.8f, 0}, {0, 0, 1}, 0.405f);
    EXPECT_NEAR(almost.z, std::sqrt((0.003625f + 0.009f) * (0.003625f + 0.009f) / 0.036f + 0.0004f), 1e-4f);
    // Stretched past the limb's length the joint still bends a little.
    Vec3 far = reach_joint({0, 0, 0}, {0, -2, 0}, {0, 0, 1}, 0.405f);
    EXPECT_GT(far.z, 0.015f);
    // A degenerate hint along the limb gives no bend direction rather than NaN.
    Vec3 along = reach_joint({0, 0, 0}, {0, -0.5f, 0}, {0, -1, 0}, 0.405f);
    EXPECT_TRUE(std::isfinite(along.x) && std::isfinite(along.y) && std::isfinite(along.z));
}

TEST(SoftAtLeast, KeepsLargeValuesAndEasesOntoTheLimit) {
    struct Case { float x, expected; };
    constexpr Case cases[] = {{0.3f, 0.3f}, {0.137f, 0.137f}, {0.119f, 0.1235f}, {0.0f, 0.119f}, {-5.0f, 0.119f}};
    for (auto c : cases) EXPECT_NEAR(soft_at_least(c.x, 0.119f, 0.018f), c.expected, 1e-4f) << c.x;
}

}  // namespace
}  // namespace qlm::model
