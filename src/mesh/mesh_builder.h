// Mesh builder of the character model: coloured triangles appended into chunks of at most
// 4800 indices under a current rotation and translation. Pure geometry: the shell draws the
// chunks later from their raw vertex bytes and the layout constants below.
#pragma once

#include "mesh/geometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qlm::mesh {

// A colour as four float channels in 0..1 (values outside are clamped on conversion).
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

// A colour as four bytes: red, green, blue, alpha.
using ColourBytes = std::array<std::uint8_t, 4>;

// One vertex as the shell's mesh drawing reads it (40 bytes); uv and normal stay zero
// because lighting is baked into the colour.
struct MeshVertex {
    Vec3 position;                          // world position, after the builder transform
    std::array<float, 2> uv{};              // always 0, 0
    ColourBytes colour{};                   // red, green, blue, alpha
    std::array<float, 4> normal{};          // always 0, 0, 0, 0
};

// Byte layout of MeshVertex for the drawing side: stride and the offset of each attribute.
inline constexpr std::size_t MESH_VERTEX_STRIDE = 40;
inline constexpr std::size_t MESH_POSITION_OFFSET = 0;   // 3 × f32
inline constexpr std::size_t MESH_UV_OFFSET = 12;        // 2 × f32
inline constexpr std::size_t MESH_COLOUR_OFFSET = 20;    // 4 × u8
inline constexpr std::size_t MESH_NORMAL_OFFSET = 24;    // 3 × f32 read, a fourth padding

// Index count above which chunk_for opens a new chunk.
inline constexpr std::size_t MAX_CHUNK_INDICES = 4800;

// One drawable mesh: vertices and triangle indices (three per triangle), no texture.
struct MeshChunk {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
};

// The whole character: chunks, drawn in list order.
using CharacterMesh = std::vector<MeshChunk>;

// Geometry built so far plus the transform applied to everything appended next.
struct MeshBuilder {
    CharacterMesh chunks;
    Quat rotation;        // applied to every point and to the lighting
    Vec3 translation;     // added after the rotation
    // Emptied chunks kept by reset() so that a rebuild reuses their storage.
    std::vector<MeshChunk> spare;

    MeshBuilder() = default;
    MeshBuilder(Quat rotation, Vec3 translation) : rotation(rotation), translation(translation) {}
};

// Position in the mesh: the last chunk's index and its vertex count (0, 0 when empty).
struct MeshMark {
    std::size_t chunk = 0;
    std::size_t vertex = 0;
    friend constexpr bool operator==(const MeshMark&, const MeshMark&) = default;
};

// Empties the builder for the next frame's geometry and sets its transform; keeps the
// chunks' storage so a rebuild of the same figure allocates nothing.
void reset(MeshBuilder& builder, Quat rotation = {}, Vec3 translation = {});

// The chunk to append `n` more indices to: the last one, or a new empty chunk when there is
// none or the last one's index count plus `n` exceeds 4800. A new chunk is also opened when
// the last one could not address `vertices` more with 16-bit indices.
MeshChunk& chunk_for(MeshBuilder& builder, std::size_t n, std::size_t vertices = 0);

// Most vertices one chunk can hold: its indices are 16-bit.
inline constexpr std::size_t MAX_CHUNK_VERTICES = 65536;

// The builder transform copied out for a run of points (translation + rotate(rotation, p)):
// a loop writing vertices keeps it in registers, since no store into the mesh can change a
// copy.
struct Placement {
    Quat rotation;
    Vec3 translation;
    explicit Placement(const MeshBuilder& builder) : rotation(builder.rotation), translation(builder.translation) {}
    Vec3 operator()(Vec3 p) const { return translation + rotate(rotation, p); }
};

// One point through the builder transform.
inline Vec3 transform_point(const MeshBuilder& builder, Vec3 p) { return Placement(builder)(p); }

// Grows `chunk` by `n` vertices and returns the first new one for the caller to fill in:
// one size step for a whole primitive instead of one per vertex.
inline MeshVertex* append_vertices(MeshChunk& chunk, std::size_t n) {
    const std::size_t start = chunk.vertices.size();
    chunk.vertices.resize(start + n);
    return chunk.vertices.data() + start;
}

// The same for `n` indices.
inline std::uint16_t* append_indices(MeshChunk& chunk, std::size_t n) {
    const std::size_t start = chunk.indices.size();
    chunk.indices.resize(start + n);
    return chunk.indices.data() + start;
}

// The mark to pass to deform_since before emitting the geometry to deform.
MeshMark mesh_mark(const MeshBuilder& builder);

// One float channel as a byte: ×255, clamped to 0..255, truncated (NaN gives 0).
inline std::uint8_t channel_byte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0)) return 0;  // negative or NaN
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

// All four channels as bytes.
inline ColourBytes to_bytes(Rgba colour) {
    return {channel_byte(colour.r), channel_byte(colour.g), channel_byte(colour.b), channel_byte(colour.a)};
}

// 0xRRGGBB (top byte ignored) as float channels in 0..1, alpha 1.
inline Rgba unpack_rgb(std::uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

// Saved transform of a local frame; restore_frame puts it back.
struct SavedFrame {
    Quat rotation;
    Vec3 translation;
};

// Enters a local frame at `offset` (in the current frame) turned by `local_rotation`
// (applied first): translation += rotate(rotation, offset), rotation = rotation · local.
SavedFrame push_frame(MeshBuilder& builder, Vec3 offset, Quat local_rotation = {});

// Leaves a local frame: both saved values come back exactly.
void restore_frame(MeshBuilder& builder, const SavedFrame& saved);

// A local frame for the length of a scope.
class LocalFrame {
public:
    LocalFrame(MeshBuilder& builder, Vec3 offset, Quat local_rotation = {})
        : builder_(builder), saved_(push_frame(builder, offset, local_rotation)) {}
    ~LocalFrame() { restore_frame(builder_, saved_); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    MeshBuilder& builder_;
    SavedFrame saved_;
};

// Appends the quad p[0..3] (two triangles 0-1-2 and 0-2-3) in one unlit colour.
void add_quad(MeshBuilder& builder, const std::array<Vec3, 4>& p, Rgba colour);

// add_quad for corners already placed in world space, so a grid of quads places each of its
// shared corners once.
void add_placed_quad(MeshBuilder& builder, const std::array<Vec3, 4>& world, Rgba colour);

// Stops the program with `what` on standard error: a caller broke a rule that only fixed
// tables in this program can break.
[[noreturn]] void caller_error(const char* what);

}  // namespace qlm::mesh
