// One frame per picture: clear, perspective camera from the view, every chunk, capture.
#include "meshview/render_mesh.h"

#include "shell/shell.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace qlm::meshview {

using mesh::Vec3;

std::optional<std::pair<Vec3, Vec3>> mesh_bounds(const mesh::CharacterMesh& mesh) {
    std::optional<std::pair<Vec3, Vec3>> box;
    for (const auto& chunk : mesh) {
        for (const auto& v : chunk.vertices) {
            const Vec3 p = v.position;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
            if (!box) {
                box = std::pair{p, p};
                continue;
            }
            box->first = {std::min(box->first.x, p.x), std::min(box->first.y, p.y), std::min(box->first.z, p.z)};
            box->second = {std::max(box->second.x, p.x), std::max(box->second.y, p.y), std::max(box->second.z, p.z)};
        }
    }
    return box;
}

std::expected<void, Message> render_mesh_png(const mesh::CharacterMesh& mesh, const std::filesystem::path& path,
                                             const View& view) {
    if (!shell::window_is_open()) {
        shell::WindowConfig config;
        config.title = "meshview";
        config.width = view.width;
        config.height = view.height;
        config.resizable = false;
        if (auto opened = shell::open_window(config); !opened) return std::unexpected(opened.error());
    }
    const auto box = view.focus ? view.focus : mesh_bounds(mesh);
    const Vec3 lo = box ? box->first : Vec3{-1, -1, -1}, hi = box ? box->second : Vec3{1, 1, 1};
    const Vec3 centre = 0.5f * (lo + hi);
    const float radius = std::max(0.5f * mesh::length(hi - lo), 1e-3f);

    shell::Camera3D camera;
    camera.fov_y = 0.6f;
    const float distance = radius / std::sin(camera.fov_y / 2) * 1.02f;
    const Vec3 from = centre + distance * Vec3{std::sin(view.yaw) * std::cos(view.pitch), std::sin(view.pitch),
                                               std::cos(view.yaw) * std::cos(view.pitch)};
    camera.position = {from.x, from.y, from.z};
    camera.target = {centre.x, centre.y, centre.z};
    camera.near_plane = std::max(distance - 2 * radius, distance * 0.01f);
    camera.far_plane = distance + 2 * radius;

    shell::begin_frame();
    shell::clear(shell::rgb(0x9A94A8));
    shell::set_camera_3d(camera);
    const shell::VertexLayout layout{static_cast<int>(mesh::MESH_VERTEX_STRIDE),
                                     static_cast<int>(mesh::MESH_POSITION_OFFSET),
                                     static_cast<int>(mesh::MESH_UV_OFFSET),
                                     static_cast<int>(mesh::MESH_COLOUR_OFFSET),
                                     static_cast<int>(mesh::MESH_NORMAL_OFFSET)};
    for (const auto& chunk : mesh) {
        if (chunk.indices.empty()) continue;
        shell::draw_mesh(std::as_bytes(std::span(chunk.vertices)), layout, chunk.indices);
    }
    shell::set_default_camera();
    auto saved = shell::capture_frame(path);
    shell::end_frame();
    return saved;
}

}  // namespace qlm::meshview
