// Helpers shared by the model tests: counting and reading back what a builder emitted.
#pragma once

#include "mesh/mesh_builder.h"

#include <cmath>
#include <cstddef>

namespace qlm::mesh::testing {

inline std::size_t vertex_count(const MeshBuilder& b) {
    std::size_t n = 0;
    for (const auto& c : b.chunks) n += c.vertices.size();
    return n;
}

inline std::size_t index_count(const MeshBuilder& b) {
    std::size_t n = 0;
    for (const auto& c : b.chunks) n += c.indices.size();
    return n;
}

inline bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline float distance(Vec3 a, Vec3 b) { return length(a - b); }

// Fills the builder's last chunk up to `indices` indices with tiny quads.
inline void fill_to(MeshBuilder& b, std::size_t indices) {
    while (b.chunks.empty() || b.chunks.back().indices.size() < indices)
        add_quad(b, {Vec3{}, Vec3{}, Vec3{}, Vec3{}}, {1, 1, 1, 1});
}

}  // namespace qlm::mesh::testing
