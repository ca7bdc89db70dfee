// The batched vertex stream behind every 2D shape, textured rectangle and glyph, the
// cameras, and mesh drawing. One stream, one draw call per run of equal state: the stream
// is sent only when camera, texture, material, depth mode or target changes.
#include "shell/context.h"
#include "shell/window.h"
#include "platform/env.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <numbers>

namespace qlm::shell {

namespace {

constexpr const char* DEFAULT_VERTEX = R"(#version 100
attribute vec3 position;
attribute vec2 texcoord;
attribute vec4 color;
uniform mat4 Projection;
uniform mat4 Model;
varying vec2 uv;
varying vec4 tint;
void main() {
    uv = texcoord;
    tint = color;
    gl_Position = Projection * Model * vec4(position, 1.0);
}
)";

constexpr const char* DEFAULT_FRAGMENT = R"(#version 100
precision mediump float;
uniform sampler2D Texture;
varying vec2 uv;
varying vec4 tint;
void main() {
    gl_FragColor = texture2D(Texture, uv) * tint;
}
)";

// Meshes are coloured, never textured: sampling the white block would give the same
// colours at the cost of a texture fetch per fragment, which a software rasteriser feels.
constexpr const char* MESH_VERTEX = R"(#version 100
attribute vec3 position;
attribute vec4 color;
uniform mat4 Projection;
uniform mat4 Model;
varying vec4 tint;
void main() {
    tint = color;
    gl_Position = Projection * Model * vec4(position, 1.0);
}
)";

constexpr const char* MESH_FRAGMENT = R"(#version 100
precision mediump float;
varying vec4 tint;
void main() {
    gl_FragColor = tint;
}
)";

struct Renderer {
    GLuint program = 0;
    GLint projection = -1, model = -1, sampler = -1;
    GLuint mesh_program = 0;
    GLint mesh_projection = -1, mesh_model = -1;
    GLuint stream_array = 0, stream_buffer = 0;
    GLuint mesh_array = 0, mesh_buffer = 0, mesh_indices = 0;
    std::vector<StreamVertex> vertices;
    GLuint batch_texture = 0;
    bool batch_has_white = false;
    bool batch_premultiplied = false;
    Vec2 batch_white_uv;
    const MaterialObject* material = nullptr;
    Camera2D camera;
    bool mode_3d = false;
    RendererKind kind = RendererKind::hardware;
    Mat4 projection_3d;
    int window_width = 1, window_height = 1;  // drawable, device pixels
    int target_width = 1, target_height = 1;  // what drawing goes to now
    TargetObject* target = nullptr;
    int window_samples = 1;
    bool started = false;
};

Renderer r;

Mat4 camera_matrix(const Camera2D& c) {
    Mat4 m;
    m.m[0] = c.zoom.x;
    m.m[5] = -c.zoom.y;
    m.m[10] = 1;
    m.m[12] = -c.target.x * c.zoom.x + c.offset.x;
    m.m[13] = c.target.y * c.zoom.y + c.offset.y;
    return m;
}

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 normalised(Vec3 v) {
    float length = std::sqrt(dot(v, v));
    if (length <= 0) return {0, 0, 0};
    return {v.x / length, v.y / length, v.z / length};
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
            out.m[col * 4 + row] = sum;
        }
    return out;
}

Mat4 perspective_view(const Camera3D& c, float aspect) {
    Vec3 f = normalised(sub(c.target, c.position));
    Vec3 s = normalised(cross(f, c.up));
    Vec3 u = cross(s, f);
    Mat4 view;
    view.m[0] = s.x, view.m[4] = s.y, view.m[8] = s.z;
    view.m[1] = u.x, view.m[5] = u.y, view.m[9] = u.z;
    view.m[2] = -f.x, view.m[6] = -f.y, view.m[10] = -f.z;
    view.m[12] = -dot(s, c.position);
    view.m[13] = -dot(u, c.position);
    view.m[14] = dot(f, c.position);
    float t = 1.0f / std::tan(c.fov_y / 2);
    float n = c.near_plane, fa = c.far_plane;
    Mat4 projection;
    projection.m[0] = t / aspect;
    projection.m[5] = t;
    projection.m[10] = (fa + n) / (n - fa);
    projection.m[11] = -1;
    projection.m[14] = 2 * fa * n / (n - fa);
    projection.m[15] = 0;
    return multiply(projection, view);
}

Mat4 current_projection() { return r.mode_3d ? r.projection_3d : camera_matrix(r.camera); }

void set_depth_mode(bool on) {
    if (on) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void use_program(const MaterialObject* material) {
    static const Mat4 identity;
    Mat4 projection = current_projection();
    GLuint program = material ? material->program : r.program;
    GLint projection_slot = material ? material->projection : r.projection;
    GLint model_slot = material ? material->model : r.model;
    GLint sampler_slot = material ? material->sampler : r.sampler;
    glUseProgram(program);
    if (projection_slot >= 0) glUniformMatrix4fv(projection_slot, 1, GL_FALSE, projection.m);
    if (model_slot >= 0) glUniformMatrix4fv(model_slot, 1, GL_FALSE, identity.m);
    if (sampler_slot >= 0) glUniform1i(sampler_slot, 0);
    if (!material) return;
    for (const auto& slot : material->uniforms) {
        if (!slot.set) continue;
        switch (slot.type) {
        case GL_FLOAT: glUniform1fv(slot.location, 1, slot.values); break;
        case GL_FLOAT_VEC4: glUniform4fv(slot.location, 1, slot.values); break;
        case GL_FLOAT_MAT4: glUniformMatrix4fv(slot.location, 1, GL_FALSE, slot.values); break;
        default: break;
        }
    }
}

void use_mesh_program() {
    static const Mat4 identity;
    Mat4 projection = current_projection();
    glUseProgram(r.mesh_program);
    if (r.mesh_projection >= 0) glUniformMatrix4fv(r.mesh_projection, 1, GL_FALSE, projection.m);
    if (r.mesh_model >= 0) glUniformMatrix4fv(r.mesh_model, 1, GL_FALSE, identity.m);
}

void use_texture(const TextureObject& texture) {
    if (texture.id == r.batch_texture) return;
    flush();
    r.batch_texture = texture.id;
    r.batch_has_white = texture.has_white;
    r.batch_white_uv = texture.white_uv;
    r.batch_premultiplied = texture.premultiplied;
}

// Straight alpha for colour, coverage for alpha, so an off-screen target cleared to
// transparent ends up holding premultiplied colour and an alpha that can be composited
// again; a premultiplied source is added as it is.
void set_blend(bool premultiplied) {
    glBlendFuncSeparate(premultiplied ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

StreamVertex vertex(Vec2 p, Vec2 uv, Color c) { return {p.x, p.y, 0, uv.x, uv.y, c.r, c.g, c.b, c.a}; }

// A triangle fan around `centre` through rim(0) .. rim(n - 1), written straight into the
// stream as triangles: circles are the most common shape of a frame.
template <typename Rim>
void push_fan(Vec2 centre, int n, const Rim& rim, Vec2 uv, Color color) {
    auto& v = r.vertices;
    v.reserve(v.size() + static_cast<std::size_t>(n) * 3);
    Vec2 previous = rim(0);
    for (int k = 1; k <= n; ++k) {
        Vec2 next = rim(k % n);
        v.push_back(vertex(centre, uv, color));
        v.push_back(vertex(previous, uv, color));
        v.push_back(vertex(next, uv, color));
        previous = next;
    }
}

// Enough corners that the chord strays under a quarter of a device pixel from the curve.
int circle_segments(float radius) {
    float pixel = device_pixel_size();
    float device_radius = pixel > 0 ? std::fabs(radius) / pixel : std::fabs(radius);
    if (!std::isfinite(device_radius)) return 8;
    int n = static_cast<int>(std::ceil(std::numbers::pi_v<float> * std::sqrt(2 * device_radius)));
    return std::clamp(n, 8, 256);
}

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

std::optional<RendererKind> forced_renderer_kind() {
    auto forced = platform::env_value("QLM_RENDERER");
    if (forced == "software") return RendererKind::software;
    if (forced == "hardware") return RendererKind::hardware;
    return std::nullopt;
}

RendererKind renderer_kind_of(std::string_view gl_renderer) {
    return forced_renderer_kind().value_or(classify_renderer(gl_renderer));
}

int window_samples_for(int samples, std::optional<int> software_samples, RendererKind kind) {
    return kind == RendererKind::software ? software_samples.value_or(samples) : samples;
}

RendererKind classify_renderer(std::string_view gl_renderer) {
    static constexpr std::string_view SOFTWARE[] = {"llvmpipe", "softpipe", "SwiftShader", "GDI Generic",
                                                    "Microsoft Basic Render Driver"};
    for (std::string_view name : SOFTWARE)
        if (gl_renderer.find(name) != std::string_view::npos) return RendererKind::software;
    return RendererKind::hardware;
}

RendererKind renderer_kind() { return r.kind; }

int framebuffer_samples() { return r.window_samples; }

bool renderer_start(std::string& error) {
    r = Renderer{};
    r.program = build_program(DEFAULT_VERTEX, DEFAULT_FRAGMENT, error);
    if (!r.program) return false;
    r.projection = glGetUniformLocation(r.program, "Projection");
    r.model = glGetUniformLocation(r.program, "Model");
    r.sampler = glGetUniformLocation(r.program, "Texture");
    r.mesh_program = build_program(MESH_VERTEX, MESH_FRAGMENT, error);
    if (!r.mesh_program) return false;
    r.mesh_projection = glGetUniformLocation(r.mesh_program, "Projection");
    r.mesh_model = glGetUniformLocation(r.mesh_program, "Model");

    glGenVertexArrays(1, &r.stream_array);
    glGenBuffers(1, &r.stream_buffer);
    glBindVertexArray(r.stream_array);
    glBindBuffer(GL_ARRAY_BUFFER, r.stream_buffer);
    constexpr GLsizei stride = sizeof(StreamVertex);
    glEnableVertexAttribArray(ATTRIBUTE_POSITION);
    glVertexAttribPointer(ATTRIBUTE_POSITION, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(StreamVertex, x)));
    glEnableVertexAttribArray(ATTRIBUTE_TEXCOORD);
    glVertexAttribPointer(ATTRIBUTE_TEXCOORD, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(StreamVertex, u)));
    glEnableVertexAttribArray(ATTRIBUTE_COLOR);
    glVertexAttribPointer(ATTRIBUTE_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(StreamVertex, r)));
    glDisableVertexAttribArray(ATTRIBUTE_NORMAL);

    glGenVertexArrays(1, &r.mesh_array);
    glGenBuffers(1, &r.mesh_buffer);
    glGenBuffers(1, &r.mesh_indices);
    glBindVertexArray(0);

    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    set_blend(false);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    r.kind = renderer_kind_of(name ? name : "");
    GLint samples = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetIntegerv(GL_SAMPLES, &samples);
    r.window_samples = std::max(samples, 1);
    r.started = true;
    return true;
}

void renderer_stop() {
    if (!r.started) return;
    r.vertices.clear();
    glDeleteProgram(r.program);
    glDeleteProgram(r.mesh_program);
    glDeleteVertexArrays(1, &r.stream_array);
    glDeleteVertexArrays(1, &r.mesh_array);
    glDeleteBuffers(1, &r.stream_buffer);
    glDeleteBuffers(1, &r.mesh_buffer);
    glDeleteBuffers(1, &r.mesh_indices);
    r = Renderer{};
}

void renderer_begin_frame(int drawable_width, int drawable_height) {
    r.vertices.clear();
    r.window_width = std::max(drawable_width, 1);
    r.window_height = std::max(drawable_height, 1);
    r.target = nullptr;
    r.material = nullptr;
    r.mode_3d = false;
    r.target_width = r.window_width;
    r.target_height = r.window_height;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, r.window_width, r.window_height);
    r.camera = pixel_camera();
}

void flush() {
    if (r.vertices.empty() || !r.started) return;
    upload_glyphs();
    use_program(r.material);
    set_depth_mode(r.mode_3d);
    set_blend(r.batch_premultiplied);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.batch_texture);
    glBindVertexArray(r.stream_array);
    glBindBuffer(GL_ARRAY_BUFFER, r.stream_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.vertices.size() * sizeof(StreamVertex)), r.vertices.data(),
                 GL_STREAM_DRAW);
    auto count = static_cast<GLsizei>(r.vertices.size());
    glDrawArrays(GL_TRIANGLES, 0, count);
    glBindVertexArray(0);
    count_draw_call(count);
    r.vertices.clear();
}

void finish_drawing() {
    if (!r.started) return;
    flush();
    glFinish();
}

void push_vertices(const TextureObject* texture, const StreamVertex* vertices, int count) {
    if (!r.started || count <= 0) return;
    if (texture) use_texture(*texture);
    r.vertices.insert(r.vertices.end(), vertices, vertices + count);
}

Vec2 white_uv_for_shapes() {
    if (!r.batch_has_white || r.batch_texture == 0) {
        const TextureObject* white = white_texture();
        if (white) use_texture(*white);
    }
    return r.batch_white_uv;
}

void forget_texture(GLuint id) {
    if (id != 0 && id == r.batch_texture) {
        flush();
        r.batch_texture = 0;
        r.batch_has_white = false;
        r.batch_premultiplied = false;
    }
}

void rebind_current_framebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, r.target ? r.target->framebuffer : 0);
    glViewport(0, 0, r.target_width, r.target_height);
}

void set_render_target(TargetObject* target) {
    flush();
    r.target = target;
    r.target_width = target ? target->width : r.window_width;
    r.target_height = target ? target->height : r.window_height;
    r.mode_3d = false;
    rebind_current_framebuffer();
    r.camera = pixel_camera();
}

TargetObject* current_render_target() { return r.target; }

int current_target_width() { return r.target_width; }
int current_target_height() { return r.target_height; }
const MaterialObject* active_material() { return r.material; }

// --- Cameras ---------------------------------------------------------------------------

Camera2D pixel_camera() {
    float w = 0, h = 0;
    if (r.target) {
        w = static_cast<float>(r.target_width);
        h = static_cast<float>(r.target_height);
    } else {
        Vec2 size = window_size();
        w = size.x, h = size.y;
    }
    w = std::max(w, 1.0f), h = std::max(h, 1.0f);
    return {{w / 2, h / 2}, {2 / w, 2 / h}, {0, 0}};
}

void set_camera(const Camera2D& camera) {
    flush();
    r.mode_3d = false;
    r.camera = camera;
}

void set_default_camera() { set_camera(pixel_camera()); }

void set_camera_3d(const Camera3D& camera) {
    flush();
    r.mode_3d = true;
    float aspect = static_cast<float>(r.target_width) / static_cast<float>(std::max(r.target_height, 1));
    r.projection_3d = perspective_view(camera, aspect);
}

float device_pixel_size() {
    float units_across = r.camera.zoom.x * static_cast<float>(r.target_width);
    if (units_across == 0 || !std::isfinite(units_across)) return 1;
    return std::fabs(2 / units_across);
}

void clear(Color color) {
    if (!r.started) return;
    flush();
    glDepthMask(GL_TRUE);
    glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// --- Shapes ------------------------------------------------------------------------------

void draw_triangle(Vec2 a, Vec2 b, Vec2 c, Color ca, Color cb, Color cc) {
    if (!r.started || !finite(a) || !finite(b) || !finite(c)) return;
    Vec2 uv = white_uv_for_shapes();
    StreamVertex v[3] = {vertex(a, uv, ca), vertex(b, uv, cb), vertex(c, uv, cc)};
    push_vertices(nullptr, v, 3);
}

void draw_triangle(Vec2 a, Vec2 b, Vec2 c, Color color) { draw_triangle(a, b, c, color, color, color); }

void draw_ellipse(Vec2 centre, float rx, float ry, float rotation, Color color) {
    if (!r.started || !finite(centre) || !(rx > 0) || !(ry > 0) || !std::isfinite(rotation)) return;
    int n = circle_segments(std::max(rx, ry));
    Vec2 uv = white_uv_for_shapes();
    float cr = std::cos(rotation), sr = std::sin(rotation);
    auto point = [&](int k) {
        float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
        float x = rx * std::cos(angle), y = ry * std::sin(angle);
        return Vec2{centre.x + x * cr - y * sr, centre.y + x * sr + y * cr};
    };
    push_fan(centre, n, point, uv, color);
}

void draw_circle(Vec2 centre, float radius, Color color) { draw_ellipse(centre, radius, radius, 0, color); }

void draw_rect_gradient(Rect rect, Color top, Color bottom) {
    if (!r.started) return;
    Vec2 a{rect.x, rect.y}, b{rect.x + rect.width, rect.y}, c{rect.x + rect.width, rect.y + rect.height},
        d{rect.x, rect.y + rect.height};
    if (!finite(a) || !finite(c)) return;
    Vec2 uv = white_uv_for_shapes();
    StreamVertex v[6] = {vertex(a, uv, top),    vertex(b, uv, top), vertex(c, uv, bottom),
                         vertex(a, uv, top),    vertex(c, uv, bottom), vertex(d, uv, bottom)};
    push_vertices(nullptr, v, 6);
}

void draw_rect(Rect rect, Color color) { draw_rect_gradient(rect, color, color); }

void draw_polygon(Vec2 centre, int sides, float radius, float rotation, Color color) {
    if (!r.started || sides < 3 || sides > 4096 || !finite(centre) || !std::isfinite(radius) || !std::isfinite(rotation)) return;
    Vec2 uv = white_uv_for_shapes();
    auto corner = [&](int k) {
        float angle = rotation + 2 * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(sides);
        return Vec2{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
    };
    push_fan(centre, sides, corner, uv, color);
}

void draw_line(Vec2 from, Vec2 to, float thickness, Color color) {
    if (!r.started || !finite(from) || !finite(to) || !(thickness > 0)) return;
    float dx = to.x - from.x, dy = to.y - from.y;
    float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0)) return;
    float nx = -dy / length * thickness / 2, ny = dx / length * thickness / 2;
    Vec2 a{from.x + nx, from.y + ny}, b{to.x + nx, to.y + ny}, c{to.x - nx, to.y - ny}, d{from.x - nx, from.y - ny};
    Vec2 uv = white_uv_for_shapes();
    StreamVertex v[6] = {vertex(a, uv, color), vertex(b, uv, color), vertex(c, uv, color),
                         vertex(a, uv, color), vertex(c, uv, color), vertex(d, uv, color)};
    push_vertices(nullptr, v, 6);
}

// --- Textured rectangles ---------------------------------------------------------------------

void draw_texture(const Texture& texture, Rect source, Rect dest, Flip flip, Color tint) {
    const TextureObject* t = ShellAccess::of(texture);
    if (!r.started || !t || !t->id || !context_alive(t->generation)) return;
    float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    float u0 = source.x / w, v0 = source.y / h, u1 = (source.x + source.width) / w, v1 = (source.y + source.height) / h;
    if (flip == Flip::Vertical) std::swap(v0, v1);
    Vec2 a{dest.x, dest.y}, b{dest.x + dest.width, dest.y}, c{dest.x + dest.width, dest.y + dest.height},
        d{dest.x, dest.y + dest.height};
    if (!finite(a) || !finite(c)) return;
    // A premultiplied texel takes a premultiplied tint: the tint's alpha scales all four.
    if (t->premultiplied) {
        auto scale = [&](std::uint8_t channel) { return static_cast<std::uint8_t>((channel * tint.a + 127) / 255); };
        tint = {scale(tint.r), scale(tint.g), scale(tint.b), tint.a};
    }
    StreamVertex v[6] = {vertex(a, {u0, v0}, tint), vertex(b, {u1, v0}, tint), vertex(c, {u1, v1}, tint),
                         vertex(a, {u0, v0}, tint), vertex(c, {u1, v1}, tint), vertex(d, {u0, v1}, tint)};
    push_vertices(t, v, 6);
}

void draw_texture(const Texture& texture, Rect dest, Flip flip, Color tint) {
    draw_texture(texture, {0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())}, dest, flip,
                 tint);
}

// --- Materials in use ---------------------------------------------------------------------------

void begin_material(const Material& material) {
    const MaterialObject* m = ShellAccess::of(material);
    if (!m || !m->program || !context_alive(m->generation)) return;
    if (m == r.material) return;
    flush();
    r.material = m;
}

void end_material() {
    if (!r.material) return;
    flush();
    r.material = nullptr;
}

// --- Meshes --------------------------------------------------------------------------------------

void draw_mesh(std::span<const std::byte> vertices, const VertexLayout& layout, std::span<const std::uint16_t> indices) {
    if (!r.started) return;
    auto fits = [&](int offset, int size) { return offset >= 0 && offset + size <= layout.stride; };
    if (layout.stride < 12 || layout.stride > 1024 || !fits(layout.position_offset, 12)) return;
    if (layout.color_offset >= 0 && !fits(layout.color_offset, 4)) return;
    std::size_t count = vertices.size() / static_cast<std::size_t>(layout.stride);
    std::size_t index_count = indices.size() / 3 * 3;
    if (count == 0 || index_count == 0) return;
    for (std::size_t i = 0; i < index_count; ++i)
        if (indices[i] >= count) return;

    flush();
    use_mesh_program();
    set_depth_mode(true);
    set_blend(false);
    glBindVertexArray(r.mesh_array);
    glBindBuffer(GL_ARRAY_BUFFER, r.mesh_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * static_cast<std::size_t>(layout.stride)), vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.mesh_indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index_count * sizeof(std::uint16_t)), indices.data(),
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(ATTRIBUTE_POSITION);
    glVertexAttribPointer(ATTRIBUTE_POSITION, 3, GL_FLOAT, GL_FALSE, layout.stride,
                          reinterpret_cast<void*>(static_cast<std::uintptr_t>(layout.position_offset)));
    glDisableVertexAttribArray(ATTRIBUTE_TEXCOORD);
    if (layout.color_offset >= 0) {
        glEnableVertexAttribArray(ATTRIBUTE_COLOR);
        glVertexAttribPointer(ATTRIBUTE_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, layout.stride,
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(layout.color_offset)));
    } else {
        glDisableVertexAttribArray(ATTRIBUTE_COLOR);
        glVertexAttrib4f(ATTRIBUTE_COLOR, 1, 1, 1, 1);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(index_count), GL_UNSIGNED_SHORT, nullptr);
    glBindVertexArray(0);
    count_draw_call(static_cast<int>(index_count));
}

}  // namespace qlm::shell
