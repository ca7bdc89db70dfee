// Chunks, the builder transform, colour conversion and the raw quad.
#include "mesh/mesh_builder.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace qlm::mesh {

static_assert(sizeof(MeshVertex) == MESH_VERTEX_STRIDE);
static_assert(offsetof(MeshVertex, position) == MESH_POSITION_OFFSET);
static_assert(offsetof(MeshVertex, uv) == MESH_UV_OFFSET);
static_assert(offsetof(MeshVertex, colour) == MESH_COLOUR_OFFSET);
static_assert(offsetof(MeshVertex, normal) == MESH_NORMAL_OFFSET);

void reset(MeshBuilder& builder, Quat rotation, Vec3 translation) {
    // Last in, first out: the spare list hands the chunks back in their old order, so each
    // position gets the storage that was already grown to its size.
    for (auto chunk = builder.chunks.rbegin(); chunk != builder.chunks.rend(); ++chunk) {
        chunk->vertices.clear();
        chunk->indices.clear();
        builder.spare.push_back(std::move(*chunk));
    }
    builder.chunks.clear();
    builder.rotation = rotation;
    builder.translation = translation;
}

MeshChunk& chunk_for(MeshBuilder& builder, std::size_t n, std::size_t vertices) {
    if (vertices > MAX_CHUNK_VERTICES) caller_error("primitive too large for 16-bit indices");
    auto& chunks = builder.chunks;
    // Only vertex-heavy geometry without triangles (single-section lathes) can reach the
    // vertex bound first; past it the indices would wrap and point at the wrong vertices.
    if (!chunks.empty() && chunks.back().indices.size() + n <= MAX_CHUNK_INDICES &&
        chunks.back().vertices.size() + vertices <= MAX_CHUNK_VERTICES)
        return chunks.back();
    if (builder.spare.empty()) return chunks.emplace_back();
    chunks.push_back(std::move(builder.spare.back()));
    builder.spare.pop_back();
    return chunks.back();
}

MeshMark mesh_mark(const MeshBuilder& builder) {
    if (builder.chunks.empty()) return {};
    return {builder.chunks.size() - 1, builder.chunks.back().vertices.size()};
}

SavedFrame push_frame(MeshBuilder& builder, Vec3 offset, Quat local_rotation) {
    SavedFrame saved{builder.rotation, builder.translation};
    builder.translation = builder.translation + rotate(builder.rotation, offset);
    builder.rotation = builder.rotation * local_rotation;
    return saved;
}

void restore_frame(MeshBuilder& builder, const SavedFrame& saved) {
    builder.rotation = saved.rotation;
    builder.translation = saved.translation;
}

void add_quad(MeshBuilder& builder, const std::array<Vec3, 4>& p, Rgba colour) {
    const Placement place(builder);
    add_placed_quad(builder, {place(p[0]), place(p[1]), place(p[2]), place(p[3])}, colour);
}

void add_placed_quad(MeshBuilder& builder, const std::array<Vec3, 4>& world, Rgba colour) {
    MeshChunk& chunk = chunk_for(builder, 6, 4);
    const ColourBytes bytes = to_bytes(colour);
    const auto b = static_cast<std::uint16_t>(chunk.vertices.size());
    MeshVertex* vertex = append_vertices(chunk, 4);
    for (const Vec3& point : world) *vertex++ = {point, {}, bytes, {}};
    std::uint16_t* index = append_indices(chunk, 6);
    for (int corner : {0, 1, 2, 0, 2, 3}) *index++ = static_cast<std::uint16_t>(b + corner);
}

void caller_error(const char* what) {
    std::fprintf(stderr, "character model: %s\n", what);
    std::abort();
}

}  // namespace qlm::mesh
