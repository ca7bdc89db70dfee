// Named sets of primitives for meshview: each primitive alone, a deformation, and every
// wand style whole and as a close-up of its tip.
#pragma once

#include "meshview/render_mesh.h"
#include "mesh/mesh_builder.h"

#include <span>
#include <string_view>

namespace qlm::meshview {

struct Scene {
    std::string_view name;
    // Builds the scene's geometry; the view's focus may be filled in (a close-up).
    void (*build)(mesh::MeshBuilder& builder, View& view);
};

// Every scene, in the order meshview renders them.
std::span<const Scene> scenes();

}  // namespace qlm::meshview
