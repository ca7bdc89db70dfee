#include "mesh/mesh_builder.h"
#include "mesh_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace qlm::mesh {
namespace {

using testing::fill_to;

constexpr float PI = std::numbers::pi_v<float>;

void expect_near(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MeshVertex, RawBytesFollowTheDrawingLayout) {
    MeshBuilder b;
    add_quad(b, {Vec3{1, 2, 3}, Vec3{4, 5, 6}, Vec3{7, 8, 9}, Vec3{10, 11, 12}}, {1, 0.5f, 0, 1});
    const auto* bytes = reinterpret_cast<const unsigned char*>(b.chunks[0].vertices.data());
    float position[3], uv[2], normal[3];
    std::memcpy(position, bytes + MESH_VERTEX_STRIDE + MESH_POSITION_OFFSET, sizeof position);
    std::memcpy(uv, bytes + MESH_VERTEX_STRIDE + MESH_UV_OFFSET, sizeof uv);
    std::memcpy(normal, bytes + MESH_VERTEX_STRIDE + MESH_NORMAL_OFFSET, sizeof normal);
    EXPECT_EQ(position[0], 4);
    EXPECT_EQ(position[1], 5);
    EXPECT_EQ(position[2], 6);
    EXPECT_EQ(uv[0], 0);
    EXPECT_EQ(uv[1], 0);
    EXPECT_EQ(normal[0], 0);
    EXPECT_EQ(normal[2], 0);
    const unsigned char* colour = bytes + MESH_VERTEX_STRIDE + MESH_COLOUR_OFFSET;
    EXPECT_EQ(colour[0], 255);
    EXPECT_EQ(colour[1], 127);
    EXPECT_EQ(colour[2], 0);
    EXPECT_EQ(colour[3], 255);
}

TEST(ChunkFor, OpensAChunkOnlyWhenTheRequestWouldPass4800) {
    MeshBuilder b;
    add_quad(b, {}, {});
    EXPECT_EQ(b.chunks.size(), 1u) << "the first quad creates the first chunk";

    fill_to(b, 4794);
    add_quad(b, {}, {});
    ASSERT_EQ(b.chunks.size(), 1u) << "4794 + 6 still fits";
    EXPECT_EQ(b.chunks[0].indices.size(), 4800u);

    add_quad(b, {}, {});
    ASSERT_EQ(b.chunks.size(), 2u);
    EXPECT_EQ(b.chunks[0].indices.size(), 4800u);
    EXPECT_EQ(b.chunks[1].vertices.size(), 4u);
    EXPECT_EQ(b.chunks[1].indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}))
        << "indices restart at the new chunk's own vertices";
}

TEST(ChunkFor, ALargeRequestTakesAFreshChunkWhole) {
    MeshBuilder b;
    add_quad(b, {}, {});
    MeshChunk& big = chunk_for(b, 6000);
    EXPECT_EQ(b.chunks.size(), 2u);
    EXPECT_TRUE(big.vertices.empty());
    big.indices.resize(6000);
    chunk_for(b, 6);
    EXPECT_EQ(b.chunks.size(), 3u) << "a chunk past the limit takes nothing more";
}

TEST(ChannelByte, ScalesClampsAndTruncates) {
    struct Case { float value; std::uint8_t byte; };
    const Case cases[] = {
        {1.0f, 255}, {0.5f, 127}, {0.0f, 0},   {-0.25f, 0},   {2.0f, 255},
        {0.999f, 254}, {1.0f / 255, 1}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255}, {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(channel_byte(c.value), c.byte) << c.value;
    EXPECT_EQ(to_bytes({0.5f, 1, -1, 0.2f}), (ColourBytes{127, 255, 0, 51}));
}

TEST(UnpackRgb, SplitsChannelsAndIgnoresTheTopByte) {
    EXPECT_EQ(unpack_rgb(0xFF8000), (Rgba{1, 128 / 255.0f, 0, 1}));
    EXPECT_EQ(unpack_rgb(0xAB102030), unpack_rgb(0x102030));
}

TEST(Builder, TransformRotatesThenTranslates) {
    MeshBuilder b(axis_angle({0, 1, 0}, PI / 2), {10, 0, 0});
    expect_near(transform_point(b, {1, 0, 0}), {10, 0, -1});
    add_quad(b, {Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}, Vec3{}}, {});
    expect_near(b.chunks[0].vertices[0].position, {10, 0, -1});
    expect_near(b.chunks[0].vertices[1].position, {11, 0, 0});
    expect_near(b.chunks[0].vertices[2].position, {10, 1, 0});
    expect_near(b.chunks[0].vertices[3].position, {10, 0, 0});
}

TEST(Builder, LocalFrameAppliesItsRotationFirstAndRestoresExactly) {
    const Quat outer = axis_angle({0, 1, 0}, PI / 2);
    MeshBuilder b(outer, {1, 2, 3});
    {
        LocalFrame frame(b, {0, 0, 1}, axis_angle({1, 0, 0}, PI / 2));
        // offset (0,0,1) turned by the outer rotation lands at +x.
        expect_near(b.translation, {2, 2, 3});
        // (0,1,0) -> local x-turn -> (0,0,1) -> outer y-turn -> (1,0,0).
        expect_near(transform_point(b, {0, 1, 0}), {3, 2, 3});
        {
            LocalFrame inner(b, {0, 1, 0});
            expect_near(b.translation, {3, 2, 3});
        }
        expect_near(b.translation, {2, 2, 3});
    }
    EXPECT_EQ(b.rotation, outer);
    EXPECT_EQ(b.translation, (Vec3{1, 2, 3}));
}

TEST(Builder, ResetKeepsTheStorageForTheNextBuild) {
    MeshBuilder b;
    for (int i = 0; i < 1000; ++i) add_quad(b, {}, {});
    ASSERT_EQ(b.chunks.size(), 2u);
    const MeshVertex* first = b.chunks[0].vertices.data();
    const MeshVertex* second = b.chunks[1].vertices.data();

    reset(b, axis_angle({0, 1, 0}, 1), {0, 1, 0});
    EXPECT_TRUE(b.chunks.empty());
    EXPECT_EQ(mesh_mark(b), MeshMark{});
    EXPECT_EQ(b.translation, (Vec3{0, 1, 0}));

    for (int i = 0; i < 1000; ++i) add_quad(b, {}, {});
    ASSERT_EQ(b.chunks.size(), 2u);
    EXPECT_EQ(b.chunks[0].indices.size(), 4800u);
    EXPECT_EQ(b.chunks[1].indices.size(), 1200u);
    EXPECT_EQ(b.chunks[0].vertices.data(), first) << "each chunk gets back the storage grown to its size";
    EXPECT_EQ(b.chunks[1].vertices.data(), second);
}

TEST(Builder, MarkIsTheLastChunkAndItsVertexCount) {
    MeshBuilder b;
    EXPECT_EQ(mesh_mark(b), (MeshMark{0, 0}));
    add_quad(b, {}, {});
    EXPECT_EQ(mesh_mark(b), (MeshMark{0, 4}));
    fill_to(b, 4800);
    add_quad(b, {}, {});
    EXPECT_EQ(mesh_mark(b), (MeshMark{1, 4}));
}

}  // namespace
}  // namespace qlm::mesh
