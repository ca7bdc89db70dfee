// Materials with uniforms and their error texts; meshes with a depth test.
#include "shell_fixture.h"

#include <cstring>

namespace qlm::shell::testing {
namespace {

constexpr const char* VERTEX = R"(#version 100
attribute vec3 position;
attribute vec2 texcoord;
uniform mat4 Projection;
uniform mat4 Model;
uniform mat4 Shift;
varying vec2 uv;
void main() {
    uv = texcoord;
    gl_Position = Projection * Model * Shift * vec4(position, 1.0);
}
)";

constexpr const char* FRAGMENT = R"(#version 100
precision highp float;
uniform sampler2D Texture;
uniform float Strength;
uniform vec4 Tone;
varying vec2 uv;
void main() {
    gl_FragColor = vec4(Tone.rgb * Strength, 1.0) * texture2D(Texture, uv);
}
)";

TEST_F(ShellTest, MaterialUniformsReachTheShader) {
    auto material = load_material(VERTEX, FRAGMENT);
    ASSERT_TRUE(material) << material.error();
    Image white;
    white.width = white.height = 1;
    white.rgba = {255, 255, 255, 255};
    auto texture = load_texture(white);
    ASSERT_TRUE(texture);

    EXPECT_TRUE(set_uniform(*material, "Strength", 0.5f));
    EXPECT_TRUE(set_uniform(*material, "Tone", Vec4{1, 0.5f, 0, 1}));
    Mat4 shift;
    shift.m[12] = 100;  // 100 units to the right
    EXPECT_TRUE(set_uniform(*material, "Shift", shift));
    EXPECT_FALSE(set_uniform(*material, "Missing", 1.0f));
    EXPECT_FALSE(set_uniform(*material, "Tone", 1.0f));  // wrong type

    begin_material(*material);
    draw_texture(*texture, {0, 0, 50, 50}, Flip::None, rgb(0xFFFFFF));
    // A changed value applies to what is drawn after it, not before.
    EXPECT_TRUE(set_uniform(*material, "Strength", 1.0f));
    draw_texture(*texture, {0, 100, 50, 50}, Flip::None, rgb(0xFFFFFF));
    end_material();
    draw_rect({0, 200, 20, 20}, rgb(0x00FF00));

    Image image = frame();
    EXPECT_TRUE(near_colour(image.pixel(125, 25), rgb(0x804000), 2));
    EXPECT_TRUE(near_colour(image.pixel(25, 25), BACKGROUND));
    EXPECT_TRUE(near_colour(image.pixel(125, 125), rgb(0xFF8000), 2));
    EXPECT_TRUE(near_colour(image.pixel(10, 210), rgb(0x00FF00)));
}

TEST_F(ShellTest, MaterialErrorsSayWhichStageFailed) {
    auto bad_fragment = load_material(VERTEX, "#version 100\nvoid main() { gl_FragColor = nonsense; }\n");
    ASSERT_FALSE(bad_fragment);
    EXPECT_NE(bad_fragment.error().find("fragment shader: "), std::string::npos) << bad_fragment.error();
    EXPECT_GT(bad_fragment.error().size(), std::string("fragment shader: ").size());

    auto bad_vertex = load_material("#version 100\nvoid main() { gl_Position = 1; }\n", FRAGMENT);
    ASSERT_FALSE(bad_vertex);
    EXPECT_NE(bad_vertex.error().find("vertex shader: "), std::string::npos) << bad_vertex.error();

    // Each stage compiles alone, but the varying is missing from the vertex stage.
    auto bad_link = load_material("#version 100\nattribute vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n",
                                  "#version 100\nprecision mediump float;\nvarying vec2 lost;\nvoid main() { gl_FragColor = vec4(lost, 0.0, 1.0); }\n");
    ASSERT_FALSE(bad_link);
    EXPECT_NE(bad_link.error().find("link: "), std::string::npos) << bad_link.error();
}

// The mesh vertex the model module uses: position, uv, colour, normal in 40 bytes.
struct TestVertex {
    float position[3];
    float uv[2];
    unsigned char colour[4];
    float normal[3];
};
static_assert(sizeof(TestVertex) == 36);

constexpr VertexLayout LAYOUT{sizeof(TestVertex), offsetof(TestVertex, position), offsetof(TestVertex, uv),
                              offsetof(TestVertex, colour), offsetof(TestVertex, normal)};

// A big triangle facing the camera at depth z.
std::vector<TestVertex> triangle(float z, Color c) {
    auto v = [&](float x, float y) { return TestVertex{{x, y, z}, {0, 0}, {c.r, c.g, c.b, c.a}, {0, 0, 1}}; };
    return {v(-1, -1), v(1, -1), v(0, 1)};
}

void draw_triangle_mesh(const std::vector<TestVertex>& vertices) {
    static const std::uint16_t indices[] = {0, 1, 2};
    draw_mesh(std::as_bytes(std::span(vertices)), LAYOUT, indices);
}

TEST_F(ShellTest, NearerMeshTriangleWinsWhateverTheOrder) {
    const Camera3D camera{{0, 0, 5}, {0, 0, 0}, {0, 1, 0}, 0.8f, 3.0f, 8.0f};
    auto near_red = triangle(0.5f, rgb(0xFF0000));
    auto far_blue = triangle(-0.5f, rgb(0x0000FF));

    auto target = create_render_target(64, 64, 4);
    ASSERT_TRUE(target);
    for (bool near_first : {true, false}) {
        SCOPED_TRACE(near_first ? "near first" : "far first");
        begin_target(*target);
        clear({0, 0, 0, 0});
        set_camera_3d(camera);
        draw_triangle_mesh(near_first ? near_red : far_blue);
        draw_triangle_mesh(near_first ? far_blue : near_red);
        set_default_camera();
        end_target();
        clear(BACKGROUND);
        draw_texture(target->texture(), {0, 0, 64, 64}, Flip::Vertical, rgb(0xFFFFFF));
        Image image = frame();
        EXPECT_TRUE(near_colour(image.pixel(32, 36), rgb(0xFF0000)));
        EXPECT_TRUE(near_colour(image.pixel(2, 2), BACKGROUND));  // transparent corner
    }
}

TEST_F(ShellTest, MeshVertexAlphaBlendsAndBadIndicesAreRefused) {
    const Camera3D camera{{0, 0, 5}, {0, 0, 0}, {0, 1, 0}, 0.8f, 3.0f, 8.0f};
    set_camera_3d(camera);
    auto clear_white = triangle(0, rgb(0xFFFFFF, 128));
    draw_triangle_mesh(clear_white);
    auto green = triangle(0.2f, rgb(0x00FF00));
    const std::uint16_t out_of_range[] = {0, 1, 3};
    draw_mesh(std::as_bytes(std::span(green)), LAYOUT, out_of_range);
    VertexLayout bad = LAYOUT;
    bad.color_offset = 34;  // runs past the vertex
    const std::uint16_t fine[] = {0, 1, 2};
    draw_mesh(std::as_bytes(std::span(green)), bad, fine);
    set_default_camera();
    Color c = frame().pixel(WIDTH / 2, HEIGHT / 2);
    EXPECT_TRUE(near_colour(c, {static_cast<std::uint8_t>((255 + 16) / 2), static_cast<std::uint8_t>((255 + 32) / 2),
                                static_cast<std::uint8_t>((255 + 48) / 2)}, 3));
}

}  // namespace
}  // namespace qlm::shell::testing
