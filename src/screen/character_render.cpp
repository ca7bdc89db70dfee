// Rendering the figure into the preview target. The figure is rebuilt every frame; the
// glow is a separate chunk drawn last so its fading rims blend over the finished figure.
#include "screen/character_render.h"

#include "model/character/character.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace qlm::screen {

namespace {

using mesh::Vec3;

constexpr float NEAR_PLANE = 3.0f;
constexpr float FAR_PLANE = 8.0f;
// Glow discs further than this from the camera are not worth their triangles.
constexpr float GLOW_REACH = 31.0f;
constexpr std::size_t GLOW_INDEX_LIMIT = 4901;

shell::VertexLayout mesh_layout() {
    return {static_cast<int>(mesh::MESH_VERTEX_STRIDE), static_cast<int>(mesh::MESH_POSITION_OFFSET),
            static_cast<int>(mesh::MESH_UV_OFFSET), static_cast<int>(mesh::MESH_COLOUR_OFFSET),
            static_cast<int>(mesh::MESH_NORMAL_OFFSET)};
}

Vec3 to_model(shell::Vec3 v) { return {v.x, v.y, v.z}; }

void push_vertex(mesh::MeshChunk& chunk, Vec3 position, mesh::ColourBytes colour) {
    mesh::MeshVertex vertex;
    vertex.position = position;
    vertex.colour = colour;
    chunk.vertices.push_back(vertex);
}

void push_kite(mesh::MeshChunk& chunk, Vec3 a, Vec3 b, Vec3 c, Vec3 d, mesh::ColourBytes colour) {
    auto base = static_cast<std::uint16_t>(chunk.vertices.size());
    for (Vec3 p : {a, b, c, d}) push_vertex(chunk, p, colour);
    for (int k : {0, 1, 2, 0, 2, 3}) chunk.indices.push_back(static_cast<std::uint16_t>(base + k));
}

void push_disc(mesh::MeshChunk& chunk, Vec3 centre, float radius, mesh::Rgba colour, float alpha, Vec3 camera,
               Vec3 right, Vec3 up) {
    if (mesh::length(centre - camera) > GLOW_REACH || chunk.indices.size() >= GLOW_INDEX_LIMIT) return;
    auto base = static_cast<std::uint16_t>(chunk.vertices.size());
    colour.a = alpha;
    push_vertex(chunk, centre, mesh::to_bytes(colour));
    colour.a = 0;
    mesh::ColourBytes rim = mesh::to_bytes(colour);
    for (int k = 0; k < 12; ++k) {
        float theta = k * 2 * std::numbers::pi_v<float> / 12;
        push_vertex(chunk, centre + radius * (std::cos(theta) * right + std::sin(theta) * up), rim);
    }
    for (int k = 0; k < 12; ++k) {
        chunk.indices.push_back(base);
        chunk.indices.push_back(static_cast<std::uint16_t>(base + 1 + k));
        chunk.indices.push_back(static_cast<std::uint16_t>(base + 1 + (k + 1) % 12));
    }
}

}  // namespace

PreviewCamera preview_camera(const appearance::Appearance& appearance, Framing framing) {
    if (framing == Framing::close_up) return {1.66f, 0.19f};
    switch (appearance.headwear) {
    case 1: return {1.358f, 0.595f};
    case 3:
    case 4: return {1.06f, 0.472f};
    default: return {1.25f, 0.55f};
    }
}

shell::Camera3D preview_camera_3d(const PreviewCamera& camera) {
    shell::Camera3D c;
    c.position = {0, camera.look_height + 0.57f, 5.25f};
    c.target = {0, camera.look_height, 0};
    c.up = {0, 1, 0};
    c.fov_y = camera.fov;
    c.near_plane = NEAR_PLANE;
    c.far_plane = FAR_PLANE;
    return c;
}

mesh::MeshChunk build_glow_chunk(Vec3 p, std::uint32_t glow_rgb, const shell::Camera3D& camera, float time) {
    Vec3 eye = to_model(camera.position);
    Vec3 f = mesh::normalize(to_model(camera.target) - eye);
    Vec3 r = mesh::normalize({-f.z, 0, f.x});
    Vec3 u = mesh::cross(r, f);

    mesh::MeshChunk chunk;
    mesh::Rgba glow = mesh::unpack_rgb(glow_rgb);
    mesh::ColourBytes solid = mesh::to_bytes(glow);
    float s = 0.097f + 0.015f * std::sin(4 * time);
    push_kite(chunk, p - s * r, p + 0.19f * s * u, p + 0.11f * s * r, p - 0.19f * s * u, solid);
    push_kite(chunk, p - 1.38f * s * u, p + 0.2f * s * r, p, p - 0.2f * s * r, solid);
    push_kite(chunk, p + s * r, p + 0.19f * s * u, p - 0.11f * s * r, p - 0.19f * s * u, solid);
    push_kite(chunk, p + 1.38f * s * u, p + 0.2f * s * r, p, p - 0.2f * s * r, solid);

    Vec3 toward_camera = mesh::normalize(eye - p);
    push_disc(chunk, p + 0.013f * toward_camera, 3.15f * s, glow, 0.46f, eye, r, u);
    push_disc(chunk, p, 0.332f, glow, 0.47f, eye, r, u);
    return chunk;
}

void draw_character_mesh(std::span<const mesh::MeshChunk> mesh) {
    const shell::VertexLayout layout = mesh_layout();
    for (const mesh::MeshChunk& chunk : mesh)
        shell::draw_mesh(std::as_bytes(std::span(chunk.vertices)), layout, chunk.indices);
}

namespace {

bool moved_visibly(const model::MotionState& a, const model::MotionState& b) {
    constexpr float TURN = 0.004f, POSE = 0.002f;
    const float turned = std::remainder(a.facing - b.facing, 2 * std::numbers::pi_v<float>);
    if (!(std::abs(turned) <= TURN)) return true;
    if (a.initialised != b.initialised || a.moving != b.moving) return true;
    const float pose_a[] = {a.lean[0], a.lean[1], a.lean[2], a.spring[0], a.spring[1], a.spring[2], a.lift,
                            a.vertical, a.bank, a.sway, a.hop, a.turn, a.speed_factor, a.stride_phase, a.clock_offset};
    const float pose_b[] = {b.lean[0], b.lean[1], b.lean[2], b.spring[0], b.spring[1], b.spring[2], b.lift,
                            b.vertical, b.bank, b.sway, b.hop, b.turn, b.speed_factor, b.stride_phase, b.clock_offset};
    for (std::size_t i = 0; i < std::size(pose_a); ++i)
        if (!(std::abs(pose_a[i] - pose_b[i]) <= POSE)) return true;
    return false;
}

}  // namespace

bool preview_render_due(const std::optional<PreviewPicture>& shown, const PreviewPicture& wanted) {
    if (!shown) return true;
    if (shown->appearance != wanted.appearance || shown->framing != wanted.framing || shown->side != wanted.side)
        return true;
    if (moved_visibly(shown->motion, wanted.motion)) return true;
    const float waited = wanted.time - shown->time;
    return !(waited >= 0 && waited < IDLE_FIGURE_INTERVAL);
}

int preview_target_side(shell::RendererKind renderer, float shown_pixels) {
    if (renderer == shell::RendererKind::hardware) return PREVIEW_TARGET_SIZE;
    if (!(shown_pixels < PREVIEW_TARGET_SIZE)) return PREVIEW_TARGET_SIZE;  // NaN too
    return std::max(static_cast<int>(std::ceil(shown_pixels)), 1);
}

const shell::RenderTarget* render_character_preview(PreviewTarget& target, const appearance::Appearance& appearance,
                                                    const model::MotionState& motion, Framing framing, float time,
                                                    int side) {
    side = std::clamp(side, 1, PREVIEW_TARGET_SIZE);
    if (target && target->width() != side) target.reset();
    if (!target) {
        int samples = shell::multisample_resolve_supported() ? 4 : 1;
        auto made = shell::create_render_target(side, side, samples);
        if (!made) return nullptr;
        target.emplace(std::move(*made));
    }
    shell::Camera3D camera = preview_camera_3d(preview_camera(appearance, framing));

    shell::begin_target(*target);
    shell::clear({0, 0, 0, 0});
    shell::set_camera_3d(camera);
    // The figure is rebuilt from scratch every frame; only the builder's storage is kept, so
    // a frame does not spend a third of its build time growing vectors again.
    static mesh::MeshBuilder scratch;
    mesh::Vec3 tip = model::build_character_into(scratch, appearance, motion, {motion.facing, 0, 0, 0}, {0, 0, 0},
                                                  time, true, 0);
    draw_character_mesh(scratch.chunks);
    std::uint32_t glow = appearance::GLOW_COLOURS[std::min<std::uint64_t>(appearance.glow_colour, 7)];
    mesh::MeshChunk sparkle = build_glow_chunk(tip, glow, camera, time);
    draw_character_mesh(std::span(&sparkle, 1));
    shell::set_default_camera();
    shell::end_target();
    return &*target;
}

}  // namespace qlm::screen
