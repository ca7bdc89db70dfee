// Bending geometry after it has been emitted: a function of the local position moves every
// vertex appended since a mark; baked colours stay as they are.
#pragma once

#include "mesh/mesh_builder.h"


namespace qlm::mesh {

// Applies `f` (local position -> local position, in the builder's current frame) to every
// vertex appended since `mark` (taken with mesh_mark). A vertex that f leaves unchanged
// keeps its exact bits. A mark past the current mesh is a caller_error.
template <class F>
void deform_since(MeshBuilder& builder, MeshMark mark, F&& f);

// Checks a mark against the builder; caller_error when it lies past the current mesh.
void check_mark(const MeshBuilder& builder, MeshMark mark);

// Details -------------------------------------------------------------------------------

template <class F>
void deform_since(MeshBuilder& builder, MeshMark mark, F&& f) {
    check_mark(builder, mark);
    const Placement place(builder);
    const Quat inverse = conjugate(place.rotation);
    for (std::size_t c = mark.chunk; c < builder.chunks.size(); ++c) {
        auto& vertices = builder.chunks[c].vertices;
        for (std::size_t v = c == mark.chunk ? mark.vertex : 0; v < vertices.size(); ++v) {
            Vec3& position = vertices[v].position;
            const Vec3 local = rotate(inverse, position - place.translation);
            const Vec3 moved = f(local);
            // An untouched vertex never takes the lossy trip back through the transform;
            // NaN on either side counts as a change.
            if (moved.x == local.x && moved.y == local.y && moved.z == local.z) continue;
            position = place(moved);
        }
    }
}

}  // namespace qlm::mesh
