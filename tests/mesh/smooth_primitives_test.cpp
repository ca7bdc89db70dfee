#include "mesh/smooth/smooth_primitives.h"
#include "mesh_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace qlm::mesh {
namespace {

using testing::distance;
using testing::fill_to;
using testing::finite;
using testing::index_count;
using testing::vertex_count;

constexpr float PI = std::numbers::pi_v<float>;
constexpr Vec3 LIGHT{-0.51f, 0.72f, 0.47f};

void expect_near(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

ColourBytes bytes(float r, float g, float b) {
    return {channel_byte(std::min(r, 1.0f)), channel_byte(std::min(g, 1.0f)), channel_byte(std::min(b, 1.0f)), 255};
}

TEST(SmoothShade, UnlitAndFullyLitEnds) {
    MeshBuilder b;
    struct Case { std::uint32_t rgb; };
    for (std::uint32_t rgb : {0xFFFFFFu, 0x808080u, 0x6541BCu, 0x000000u}) {
        const Rgba c = unpack_rgb(rgb);
        EXPECT_EQ(smooth_shade(b, -LIGHT, rgb), bytes(0.64f * c.r + 0.014f, 0.69f * c.g + 0.012f, 0.84f * c.b + 0.044f))
            << std::hex << rgb << " facing away";
        EXPECT_EQ(smooth_shade(b, 2 * LIGHT, rgb), bytes(1.08f * c.r + 0.014f, 1.07f * c.g + 0.012f, 1.04f * c.b + 0.014f))
            << std::hex << rgb << " facing the light";
    }
    EXPECT_EQ(smooth_shade(b, LIGHT, 0xFFFFFF), (ColourBytes{255, 255, 255, 255}));
    EXPECT_EQ(smooth_shade(b, -LIGHT, 0xFFFFFF), (ColourBytes{166, 179, 225, 255}));
}

TEST(SmoothShade, TerminatorAndZeroNormal) {
    MeshBuilder b;
    // A zero normal has d = 0, inside the terminator: a = 0.2, h = 0.
    const float a = 0.2f;
    EXPECT_EQ(smooth_shade(b, {}, 0xFFFFFF), bytes(0.64f + 0.34f * a + 0.014f, 0.69f + 0.29f * a + 0.012f,
                                                   0.84f + 0.14f * a + 0.044f - 0.03f * a));
    EXPECT_EQ(smooth_shade(b, {std::numeric_limits<float>::quiet_NaN(), 1, 0}, 0xFFFFFF), smooth_shade(b, {}, 0xFFFFFF));
}

TEST(SmoothShade, LightsAfterTheBuilderRotation) {
    MeshBuilder turned(axis_angle({0, 1, 0}, PI), {5, 5, 5});
    // Half a turn about y takes this local normal onto the light direction.
    EXPECT_EQ(smooth_shade(turned, {0.51f, 0.72f, -0.47f}, 0x808080), smooth_shade(MeshBuilder{}, LIGHT, 0x808080));
    EXPECT_NE(smooth_shade(turned, LIGHT, 0x808080), smooth_shade(MeshBuilder{}, LIGHT, 0x808080));
}

struct CountCase {
    const char* name;
    void (*build)(MeshBuilder&);
    std::size_t vertices, indices;
};

constexpr LatheSection kHead[] = {{-0.203f, 0, 0, 0.098f}, {-0.198f, 0.048f, 0.06f, 0.086f}, {-0.18f, 0.091f, 0.103f, 0.064f},
                                  {0.048f, 0.205f, 0.205f, 0},  {0.244f, 0.091f, 0.092f, -0.01f}, {0.263f, 0, 0, -0.01f}};
constexpr ProfilePoint kBoot[] = {{0.02f, 0.069f}, {0.091f, 0.082f}, {0.095f, 0.107f}, {0.132f, 0.11f}, {0.17f, 0.11f},
                                  {0.24f, 0.103f}, {0.25f, 0.095f},  {0.45f, 0.091f},  {0.78f, 0.075f}, {0.8f, 0.085f},
                                  {0.89f, 0.082f}, {0.91f, 0.071f},  {1.0f, 0.067f}};
constexpr ColourBand kBootBands[] = {{1, 0x353147}, {3, 0x553039}, {4, 0xFFCE68}, {6, 0x553039},
                                     {8, 0x683A30}, {11, 0x553039}, {12, 0x683A30}};

const CountCase kCounts[] = {
    {"ellipsoid", [](MeshBuilder& b) { add_ellipsoid(b, {}, {1, 2, 3}, 0xFFFFFF); }, 108, 576},
    {"capsule", [](MeshBuilder& b) { add_capsule(b, {}, {0, 1, 0}, 0.1f, 0.08f, 0xFFFFFF); }, 72, 360},
    {"lobe", [](MeshBuilder& b) { add_lobe(b, {}, {0, 1, 0}, {1, 1, 0}, {0.1f, 0, 0}, {0, 0, 0.1f}, 0xFFFFFF); }, 80, 420},
    {"lathe 32 x 6", [](MeshBuilder& b) { add_lathe(b, {}, kHead, 32, 0xFFFFFF); }, 192, 960},
    {"lathe 5 x 2", [](MeshBuilder& b) { add_lathe(b, {}, std::span(kHead, 2), 5, 0xFFFFFF); }, 10, 30},
    {"lathe with one section", [](MeshBuilder& b) { add_lathe(b, {}, std::span(kHead, 1), 12, 0xFFFFFF); }, 12, 0},
    {"lathe with no segments", [](MeshBuilder& b) { add_lathe(b, {}, kHead, 0, 0xFFFFFF); }, 0, 0},
    {"segment lathe, boot bands", [](MeshBuilder& b) { add_segment_lathe(b, {0, 1, 0}, {0, 0.2f, 0.1f}, kBoot, kBootBands); },
     16 * 19, 96 * 12},
    {"segment lathe, one band", [](MeshBuilder& b) { add_segment_lathe(b, {0, 1, 0}, {0, 0, 0}, kBoot, std::span(kBootBands + 6, 1)); },
     16 * 13, 96 * 12},
    {"segment lathe, no length", [](MeshBuilder& b) { add_segment_lathe(b, {0, 1, 0}, {0, 1, 0}, kBoot, kBootBands); }, 0, 0},
};

TEST(SmoothPrimitives, VertexAndIndexCounts) {
    for (const CountCase& c : kCounts) {
        MeshBuilder b;
        c.build(b);
        EXPECT_EQ(vertex_count(b), c.vertices) << c.name;
        EXPECT_EQ(index_count(b), c.indices) << c.name;
        for (const auto& chunk : b.chunks)
            for (auto index : chunk.indices) ASSERT_LT(index, chunk.vertices.size()) << c.name;
    }
}

TEST(SmoothPrimitives, APrimitiveIsNeverSplitAcrossChunks) {
    MeshBuilder b;
    fill_to(b, 4800 - 576);
    add_ellipsoid(b, {}, {1, 1, 1}, 0xFFFFFF);
    EXPECT_EQ(b.chunks.size(), 1u) << "exactly 4800";
    add_quad(b, {}, {});
    EXPECT_EQ(b.chunks.size(), 2u);

    MeshBuilder c;
    fill_to(c, 4800 - 576 + 6);
    add_ellipsoid(c, {}, {1, 1, 1}, 0xFFFFFF);
    ASSERT_EQ(c.chunks.size(), 2u) << "one index too many starts a new chunk";
    EXPECT_EQ(c.chunks[1].vertices.size(), 108u);
    EXPECT_EQ(c.chunks[1].indices.size(), 576u);

    MeshBuilder d;
    add_quad(d, {}, {});
    add_lathe(d, {}, kHead, 200, 0xFFFFFF);  // 6000 indices in one go
    ASSERT_EQ(d.chunks.size(), 2u);
    EXPECT_EQ(d.chunks[1].indices.size(), 6000u) << "a fresh chunk takes a whole large primitive";
}

TEST(SmoothPrimitives, JoiningRuleWrapsTheLastColumnOntoTheFirst) {
    MeshBuilder b;
    add_lathe(b, {}, std::span(kHead, 3), 4, 0xFFFFFF);
    const auto& idx = b.chunks[0].indices;
    ASSERT_EQ(idx.size(), 4u * 2 * 6);
    // Column 0, section 1: ((0,0), (1,0), (1,1)) and ((0,0), (1,1), (0,1)), three sections per column.
    EXPECT_EQ(std::vector<std::uint16_t>(idx.begin(), idx.begin() + 6), (std::vector<std::uint16_t>{0, 3, 4, 0, 4, 1}));
    // Last column (3) joins column 0, section 2.
    EXPECT_EQ(std::vector<std::uint16_t>(idx.end() - 6, idx.end()), (std::vector<std::uint16_t>{10, 1, 2, 10, 2, 11}));
}

TEST(Ellipsoid, PolesRepeatInEveryColumn) {
    MeshBuilder b;
    add_ellipsoid(b, {}, {1, 1, 1}, 0xFFFFFF);
    const auto& v = b.chunks[0].vertices;
    for (std::size_t column = 0; column < 12; ++column) {
        expect_near(v[column * 9].position, {0, -1, 0});
        expect_near(v[column * 9 + 8].position, {0, 1, 0});
        expect_near(v[column * 9 + 4].position, {std::cos(column * PI / 6), 0, std::sin(column * PI / 6)});
    }
}

TEST(Ellipsoid, NormalsFollowTheRadii) {
    MeshBuilder b;
    add_ellipsoid(b, {1, 0, 0}, {0.5f, 2, 1}, 0x808080);
    const auto& v = b.chunks[0].vertices;
    // Column 0, latitude 45 degrees: normal (cos/rx, sin/ry, 0).
    const float s = std::sqrt(0.5f);
    EXPECT_EQ(v[6].colour, smooth_shade(b, {s / 0.5f, s / 2, 0}, 0x808080));
    expect_near(v[6].position, {1 + 0.5f * s, 2 * s, 0});

    MeshBuilder flat;
    add_ellipsoid(flat, {}, {1, 0, 1}, 0x808080);
    for (const auto& vertex : flat.chunks[0].vertices) ASSERT_TRUE(finite(vertex.position));
}

TEST(Capsule, SectionsForRadiusPointOneAndLengthOne) {
    MeshBuilder b;
    add_capsule(b, {0, 0, 0}, {0, -1, 0}, 0.1f, 0.1f, 0xFFFFFF);  // along (0,-1,0): no turn
    const auto& v = b.chunks[0].vertices;
    // Column 0 points along (sin 0, 0, -cos 0) = -z.
    expect_near(v[0].position, {0, 0.038f, 0});
    expect_near(v[1].position, {0, 0.02584f, -0.082f});
    expect_near(v[2].position, {0, 0, -0.1f});
    expect_near(v[3].position, {0, -1, -0.1f});
    expect_near(v[4].position, {0, -1.02584f, -0.082f});
    expect_near(v[5].position, {0, -1.038f, 0});
    // Column 3 (90 degrees) points along +x.
    expect_near(v[3 * 6 + 2].position, {0.1f, 0, 0});
}

TEST(Capsule, ShortestArcTurnsDownOntoTheAxis) {
    struct Case { const char* name; Vec3 p1; Vec3 column0; Vec3 column3; };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {"straight down: identity", {0, -2, 0}, {0, 0, -1}, {1, 0, 0}},
        {"straight up: half-turn about z", {0, 2, 0}, {0, 0, -1}, {-1, 0, 0}},
        {"along +x: quarter turn about z", {2, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"along +z: quarter turn about x", {0, 0, 2}, {0, -1, 0}, {1, 0, 0}},
        {"diagonal", {2, -2, 0}, {0, 0, -1}, {s, s, 0}},
    };
    for (const Case& c : cases) {
        MeshBuilder b;
        add_capsule(b, {}, c.p1, 1, 1, 0xFFFFFF);
        const auto& v = b.chunks[0].vertices;
        SCOPED_TRACE(c.name);
        expect_near(v[2].position, c.column0);
        expect_near(v[3 * 6 + 2].position, c.column3);
        expect_near(v[5].position, c.p1 + 0.38f * normalize(c.p1));
    }
}

TEST(Capsule, DegenerateInputs) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        MeshBuilder b;
        add_capsule(b, {1, 1, 1}, {1, 1, 1}, 0.2f, 0.1f, 0xFFFFFF);
        const auto& v = b.chunks[0].vertices;
        ASSERT_EQ(v.size(), 72u);
        expect_near(v[0].position, {1, 1, 1});
        { SCOPED_TRACE("radii still applied along the column"); expect_near(v[1].position, {1, 1, 1 - 0.164f}); }
        expect_near(v[3].position, {1, 1, 0.9f});
        for (const auto& vertex : v) ASSERT_TRUE(finite(vertex.position));
    }
    {
        MeshBuilder b;
        add_capsule(b, {}, {0, -1, 0}, 0.1f, nan, 0xFFFFFF);
        { SCOPED_TRACE("a NaN r1 leaves r0"); expect_near(b.chunks[0].vertices[0].position, {0, 0.038f, 0}); }
    }
    {
        MeshBuilder b;
        add_capsule(b, {}, {0, -1, 0}, nan, nan, 0xFFFFFF);
        { SCOPED_TRACE("a NaN minimum gives the length"); expect_near(b.chunks[0].vertices[0].position, {0, 0.38f, 0}); }
    }
}

TEST(Lobe, SectionsFollowTheCurveAndShadePerColumn) {
    MeshBuilder b;
    const Vec3 p0{0, 0, 0}, p1{0, 1, 0}, p2{1, 1, 0}, a{0.2f, 0, 0}, bb{0, 0, 0.1f};
    add_lobe(b, p0, p1, p2, a, bb, 0xA85C2D);
    const auto& v = b.chunks[0].vertices;
    for (std::size_t column = 0; column < 10; ++column) {
        const float theta = column * 2 * PI / 10;
        const Vec3 o = std::sin(theta) * a + std::cos(theta) * bb;
        expect_near(v[column * 8].position, p0 + 0.02f * o);
        expect_near(v[column * 8 + 7].position, p2);
        const float t = 2.0f / 7;
        const Vec3 centre = (1 - t) * (1 - t) * p0 + 2 * t * (1 - t) * p1 + t * t * p2;
        expect_near(v[column * 8 + 2].position, centre + o);
        for (std::size_t k = 1; k < 8; ++k) EXPECT_EQ(v[column * 8 + k].colour, v[column * 8].colour);
    }
    // Column 0 faces along B (+z), column 5 along -B.
    EXPECT_EQ(v[0].colour, smooth_shade(b, {0, 0, 1}, 0xA85C2D));
    EXPECT_EQ(v[5 * 8].colour, smooth_shade(b, {0, 0, -1}, 0xA85C2D));
}

TEST(Lathe, PositionsAndCentralDifferenceNormals) {
    struct Case { const char* name; LatheSection s[3]; Vec3 (*normal)(float s, float c); };
    const Case cases[] = {
        {"cylinder: normals horizontal", {{0, 1, 1, 0}, {1, 1, 1, 0}, {2, 1, 1, 0}}, [](float s, float c) { return Vec3{s, 0, c}; }},
        {"cone narrowing upward", {{0, 2, 2, 0}, {1, 1, 1, 0}, {2, 0, 0, 0}}, [](float s, float c) { return Vec3{s, 1, c}; }},
        {"ellipse stretched along z", {{0, 1, 2, 0}, {1, 0.5f, 1, 0}, {2, 0, 0, 0}},
         [](float s, float c) { return Vec3{s, 0.5f * s * s + c * c, c}; }},
    };
    for (const Case& c : cases) {
        MeshBuilder b;
        const Vec3 base{0.5f, -1, 2};
        add_lathe(b, base, c.s, 8, 0x808080);
        const auto& v = b.chunks[0].vertices;
        for (std::size_t i = 0; i < 8; ++i) {
            const float theta = i * 2 * PI / 8, s = std::sin(theta), co = std::cos(theta);
            SCOPED_TRACE(std::string(c.name) + " column " + std::to_string(i));
            expect_near(v[i * 3 + 1].position, base + Vec3{c.s[1].rx * s, c.s[1].h, c.s[1].rz * co + c.s[1].dz});
            EXPECT_EQ(v[i * 3 + 1].colour, smooth_shade(b, c.normal(s, co), 0x808080));
        }
    }
    MeshBuilder shifted;
    const LatheSection forward[] = {{0, 1, 1, 0.25f}, {1, 1, 1, 0.25f}};
    add_lathe(shifted, {}, forward, 4, 0xFFFFFF);
    { SCOPED_TRACE("z offset shifts every ring forward"); expect_near(shifted.chunks[0].vertices[0].position, {0, 0, 1.25f}); }
}

TEST(SegmentLathe, LocalFrameRunsDownTheSegment) {
    MeshBuilder b;
    add_segment_lathe(b, {0, 1, 0}, {0, 0, 0}, kBoot, std::span(kBootBands + 6, 1));  // identity turn
    const auto& v = b.chunks[0].vertices;
    // Column 4 (90 degrees) points along +z; section 2 of the single band.
    expect_near(v[4 * 13 + 2].position, {0, 1 - 0.095f, 0.107f});
    expect_near(v[0].position, {0.069f, 1 - 0.02f, 0});

    MeshBuilder up;
    add_segment_lathe(up, {0, 0, 0}, {0, 2, 0}, kBoot, std::span(kBootBands + 6, 1));
    { SCOPED_TRACE("turned half round about z"); expect_near(up.chunks[0].vertices[12].position, {-0.067f, 2, 0}); }
}

TEST(SegmentLathe, BandsShareTheirBoundarySection) {
    MeshBuilder b;
    const ColourBand bands[] = {{2, 0xFF0000}, {4, 0x0000FF}};
    add_segment_lathe(b, {0, 1, 0}, {0, 0, 0}, std::span(kBoot, 5), bands);
    ASSERT_EQ(b.chunks.size(), 1u);
    const auto& v = b.chunks[0].vertices;
    ASSERT_EQ(v.size(), 16u * 3 + 16u * 3);
    // Band 0 column 0 sections 0..2, band 1 starts after 16 columns of band 0.
    const MeshVertex& end_of_red = v[2];
    const MeshVertex& start_of_blue = v[16 * 3];
    EXPECT_EQ(end_of_red.position, start_of_blue.position);
    EXPECT_GT(end_of_red.colour[0], end_of_red.colour[2]);
    EXPECT_GT(start_of_blue.colour[2], start_of_blue.colour[0]);
    EXPECT_EQ(b.chunks[0].indices.size(), 96u * 2 + 96u * 2);
    // Slopes only inside a band: the blue band's first section uses its next point.
    const float da = (kBoot[3].t - kBoot[2].t) * 1, dr = kBoot[3].r - kBoot[2].r;
    EXPECT_EQ(start_of_blue.colour, smooth_shade(b, {da, dr, 0}, 0x0000FF));
    const float da_red = (kBoot[2].t - kBoot[1].t) * 1, dr_red = kBoot[2].r - kBoot[1].r;
    EXPECT_EQ(end_of_red.colour, smooth_shade(b, {da_red, dr_red, 0}, 0xFF0000));
}

TEST(SegmentLathe, ZeroLengthEmitsNothingAndKeepsTheTransform) {
    const Quat q = axis_angle(normalize({1, 2, 3}), 0.7f);
    MeshBuilder b(q, {1, 2, 3});
    add_segment_lathe(b, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, kBoot, kBootBands);
    EXPECT_TRUE(b.chunks.empty());
    add_segment_lathe(b, {0.5f, 0.5f, 0.5f}, {0.1f, 0.2f, 0.9f}, kBoot, kBootBands);
    EXPECT_FALSE(b.chunks.empty());
    EXPECT_EQ(b.rotation, q);
    EXPECT_EQ(b.translation, (Vec3{1, 2, 3}));
}

TEST(SegmentLatheDeathTest, BadBandsStopTheProgram) {
    const ColourBand past_the_end[] = {{13, 0xFFFFFF}};
    const ColourBand backwards[] = {{5, 0xFFFFFF}, {3, 0xFFFFFF}};
    MeshBuilder b;
    EXPECT_DEATH(add_segment_lathe(b, {0, 1, 0}, {}, kBoot, past_the_end), "band");
    EXPECT_DEATH(add_segment_lathe(b, {0, 1, 0}, {}, kBoot, backwards), "band");
}

}  // namespace
}  // namespace qlm::mesh

namespace qlm::mesh {
namespace {

TEST(SmoothPrimitives, VertexOnlyGeometryStillFitsSixteenBitIndices) {
    // Single-section lathes add vertices but no indices, so only the vertex bound can end
    // their chunk; every index must still point at its own triangle's vertices.
    MeshBuilder b;
    const LatheSection ring[] = {{0, 1, 1, 0}};
    for (int i = 0; i < 70; ++i) add_lathe(b, {}, ring, 1000, 0xFFFFFF);
    add_quad(b, {Vec3{1, 2, 3}, Vec3{1, 2, 3}, Vec3{1, 2, 3}, Vec3{1, 2, 3}}, {});
    ASSERT_GE(b.chunks.size(), 2u);
    for (const auto& chunk : b.chunks) EXPECT_LE(chunk.vertices.size(), MAX_CHUNK_VERTICES);
    const auto& last = b.chunks.back();
    ASSERT_EQ(last.indices.size(), 6u);
    EXPECT_EQ(last.vertices[last.indices[0]].position, (Vec3{1, 2, 3}));
}

TEST(SmoothPrimitivesDeathTest, APrimitiveBeyondSixteenBitIndicesStops) {
    MeshBuilder b;
    const LatheSection ring[] = {{0, 1, 1, 0}};
    EXPECT_DEATH(add_lathe(b, {}, ring, 70000, 0xFFFFFF), "16-bit");
}

}  // namespace
}  // namespace qlm::mesh
