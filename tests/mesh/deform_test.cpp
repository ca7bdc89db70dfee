#include "mesh/smooth/deform.h"
#include "mesh/smooth/smooth_primitives.h"
#include "mesh_test_util.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace qlm::mesh {
namespace {

using testing::fill_to;
using testing::vertex_count;

std::vector<MeshVertex> all_vertices(const MeshBuilder& b) {
    std::vector<MeshVertex> out;
    for (const auto& c : b.chunks) out.insert(out.end(), c.vertices.begin(), c.vertices.end());
    return out;
}

bool same_bits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

MeshBuilder turned_builder() { return MeshBuilder(axis_angle(normalize({0.3f, 1, 0.2f}), 2.1f), {0.7f, 1.3f, -0.4f}); }

TEST(Deform, MovesOnlyWhatCameAfterTheMarkInTheLocalFrame) {
    MeshBuilder b = turned_builder();
    add_ellipsoid(b, {0, 0, 0}, {1, 1, 1}, 0x808080);
    const MeshMark mark = mesh_mark(b);
    add_ellipsoid(b, {0, 2, 0}, {1, 1, 1}, 0x808080);
    const auto before = all_vertices(b);

    std::vector<Vec3> seen;
    deform_since(b, mark, [&](Vec3 p) {
        seen.push_back(p);
        return p + Vec3{0, 0.5f, 0};
    });
    ASSERT_EQ(seen.size(), 108u);
    for (Vec3 p : seen) EXPECT_NEAR(length(p - Vec3{0, 2, 0}), 1, 1e-5f) << "f sees local positions";

    const auto after = all_vertices(b);
    for (std::size_t i = 0; i < 108; ++i) EXPECT_TRUE(same_bits(after[i].position, before[i].position));
    for (std::size_t i = 108; i < 216; ++i) {
        const Vec3 expected = transform_point(b, rotate(conjugate(b.rotation), before[i].position - b.translation) + Vec3{0, 0.5f, 0});
        EXPECT_NEAR(length(after[i].position - expected), 0, 1e-5f);
        EXPECT_EQ(after[i].colour, before[i].colour) << "lighting stays as baked";
    }
}

TEST(Deform, UnchangedVerticesKeepTheirBits) {
    MeshBuilder b = turned_builder();
    add_capsule(b, {0.1f, 0.2f, 0.3f}, {0.4f, 1.7f, -0.2f}, 0.13f, 0.09f, 0xFFFFFF);
    add_lathe(b, {0.3f, 0.1f, 0.9f}, std::vector<LatheSection>{{0, 0.3f, 0.2f, 0.01f}, {0.7f, 0.1f, 0.3f, 0}}, 9, 0xFFFFFF);
    const auto before = all_vertices(b);

    // The round trip through the inverse transform would move at least one vertex's bits.
    std::size_t would_change = 0;
    for (const auto& v : before) {
        const Vec3 back = transform_point(b, rotate(conjugate(b.rotation), v.position - b.translation));
        if (!same_bits(back, v.position)) ++would_change;
    }
    ASSERT_GT(would_change, 0u);

    deform_since(b, MeshMark{}, [](Vec3 p) { return p; });
    const auto after = all_vertices(b);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(same_bits(after[i].position, before[i].position)) << i;

    // Moving only the upper half leaves the lower half bit for bit.
    deform_since(b, MeshMark{}, [](Vec3 p) { return p.y > 1 ? p + Vec3{1, 0, 0} : p; });
    const auto bent = all_vertices(b);
    std::size_t moved = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!same_bits(bent[i].position, before[i].position)) ++moved;
    }
    EXPECT_GT(moved, 0u);
    EXPECT_LT(moved, before.size());
}

TEST(Deform, RunsIntoLaterChunksFromTheirStart) {
    MeshBuilder b;
    fill_to(b, 4800 - 12);
    add_quad(b, {Vec3{}, Vec3{}, Vec3{}, Vec3{}}, {});
    const MeshMark mark = mesh_mark(b);
    add_quad(b, {Vec3{1, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 0, 0}}, {});  // still chunk 0
    add_ellipsoid(b, {}, {1, 1, 1}, 0xFFFFFF);                                          // chunk 1
    ASSERT_EQ(b.chunks.size(), 2u);
    deform_since(b, mark, [](Vec3 p) { return p + Vec3{0, 0, 10}; });
    const auto& first = b.chunks[0].vertices;
    EXPECT_EQ(first[mark.vertex - 1].position.z, 0);
    EXPECT_EQ(first[mark.vertex].position, (Vec3{1, 0, 10}));
    for (const auto& v : b.chunks[1].vertices) EXPECT_GE(v.position.z, 9);
}

TEST(Deform, NaNCountsAsAChange) {
    MeshBuilder b;
    add_quad(b, {Vec3{1, 1, 1}, Vec3{1, 1, 1}, Vec3{1, 1, 1}, Vec3{1, 1, 1}}, {});
    deform_since(b, MeshMark{}, [](Vec3 p) { return Vec3{p.x, std::numeric_limits<float>::quiet_NaN(), p.z}; });
    EXPECT_TRUE(std::isnan(b.chunks[0].vertices[0].position.y));
}

TEST(Deform, EmptyBuilderAndEmptyRange) {
    MeshBuilder empty;
    int calls = 0;
    deform_since(empty, mesh_mark(empty), [&](Vec3 p) { ++calls; return p; });
    MeshBuilder b;
    add_quad(b, {}, {});
    deform_since(b, mesh_mark(b), [&](Vec3 p) { ++calls; return p; });
    EXPECT_EQ(calls, 0);
}

TEST(DeformDeathTest, MarkPastTheMeshStopsTheProgram) {
    MeshBuilder b;
    add_quad(b, {}, {});
    const auto same = [](Vec3 p) { return p; };
    EXPECT_DEATH(deform_since(b, MeshMark{1, 0}, same), "mark");
    EXPECT_DEATH(deform_since(b, MeshMark{0, 5}, same), "mark");
    MeshBuilder empty;
    EXPECT_DEATH(deform_since(empty, MeshMark{0, 1}, same), "mark");
}

}  // namespace
}  // namespace qlm::mesh
