// Rendering a CharacterMesh to a PNG picture: the geometry is framed automatically from
// its bounds and drawn chunk by chunk with vertex colours, as the preview draws it.
#pragma once

#include "common/message.h"
#include "mesh/mesh_builder.h"

#include <expected>
#include <filesystem>
#include <optional>

namespace qlm::meshview {

// Where the camera looks from and what it frames.
struct View {
    int width = 800;   // picture size in pixels
    int height = 800;
    float yaw = 0.5f;    // radians about +y from the +z side (0: looking at the figure's front)
    float pitch = 0.2f;  // radians above the horizon
    // Framed box (min, max); the mesh's own bounds when absent.
    std::optional<std::pair<mesh::Vec3, mesh::Vec3>> focus;
};

// Bounds of every vertex (min, max); none for an empty mesh.
std::optional<std::pair<mesh::Vec3, mesh::Vec3>> mesh_bounds(const mesh::CharacterMesh& mesh);

// Draws `mesh` on a grey-violet ground and saves the picture as `path`. Opens the window
// on first use (and keeps it for later pictures of the same size).
std::expected<void, Message> render_mesh_png(const mesh::CharacterMesh& mesh, const std::filesystem::path& path,
                                             const View& view = {});

}  // namespace qlm::meshview
