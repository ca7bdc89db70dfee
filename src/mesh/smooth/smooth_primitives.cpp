// Per-vertex lighting and the section-based primitives.
#include "mesh/smooth/smooth_primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qlm::mesh {

namespace {

constexpr float TAU = 2 * std::numbers::pi_v<float>;

// The smooth light; the flat shading has a light of its own.
constexpr Vec3 SMOOTH_LIGHT{-0.51f, 0.72f, 0.47f};

constexpr Vec3 DOWN{0, -1, 0};

// The light turned into one primitive's local frame, so a primitive rotates it once instead
// of rotating every normal, and the primitive's colour under it.
class LocalLight {
public:
    LocalLight(const MeshBuilder& builder, std::uint32_t rgb)
        : direction_(rotate(conjugate(builder.rotation), SMOOTH_LIGHT)), colour_(unpack_rgb(rgb)) {}

    ColourBytes shade(Vec3 local_normal) const { return tone(dot(normalize(local_normal), direction_)); }

private:
    // The colour where the light falls at cosine `d` onto the surface: diffuse with a narrow
    // terminator plus a highlight.
    ColourBytes tone(float d) const {
        const Rgba& c = colour_;
        const float a = std::clamp((d + 0.04f) * 5, 0.0f, 1.0f);
        const float h = std::clamp((d - 0.57f) * 3, 0.0f, 1.0f);
        const float red = (0.64f + 0.34f * a + 0.10f * h) * c.r + 0.014f;
        const float green = (0.69f + 0.29f * a + 0.09f * h) * c.g + 0.012f;
        const float blue = (0.84f + 0.14f * a + 0.06f * h) * c.b + 0.044f - 0.03f * a;
        return {channel_byte(std::min(red, 1.0f)), channel_byte(std::min(green, 1.0f)),
                channel_byte(std::min(blue, 1.0f)), 255};
    }

    Vec3 direction_;
    Rgba colour_;
};

// Sine and cosine of one column angle.
struct Turn {
    float sin, cos;
};

// The column angles i·2π/n of an n-column primitive, the values every such primitive would
// work out for itself, computed once.
template <std::size_t N>
const std::array<Turn, N>& column_turns() {
    static const std::array<Turn, N> turns = [] {
        std::array<Turn, N> t{};
        for (std::size_t i = 0; i < N; ++i) {
            const float theta = static_cast<float>(i) * TAU / N;
            t[i] = {std::sin(theta), std::cos(theta)};
        }
        return t;
    }();
    return turns;
}

// Column angle i of `columns`: from a table for the column counts the figure uses, else
// worked out on the spot.
Turn column_turn(std::size_t i, std::size_t columns) {
    switch (columns) {
    case 10: return column_turns<10>()[i];
    case 12: return column_turns<12>()[i];
    case 16: return column_turns<16>()[i];
    case 24: return column_turns<24>()[i];
    case 32: return column_turns<32>()[i];
    default: break;
    }
    const float theta = static_cast<float>(i) * TAU / static_cast<float>(columns);
    return {std::sin(theta), std::cos(theta)};
}

// The chunk for one whole primitive.
MeshChunk& primitive_chunk(MeshBuilder& builder, std::size_t indices, std::size_t vertices) {
    return chunk_for(builder, indices, vertices);
}

// Triangles joining `columns` columns of `sections` vertices each, emitted from `base` on,
// column by column; the last column joins the first.
void join_sections(MeshChunk& chunk, std::size_t base, std::size_t columns, std::size_t sections) {
    if (sections < 2) return;
    // Sized once and written in place: this runs for every primitive of every frame.
    std::uint16_t* out = append_indices(chunk, columns * (sections - 1) * 6);
    for (std::size_t i = 0; i < columns; ++i) {
        const std::size_t next = (i + 1) % columns;
        const auto here = static_cast<std::uint16_t>(base + i * sections);
        const auto there = static_cast<std::uint16_t>(base + next * sections);
        for (std::size_t k = 1; k < sections; ++k) {
            const auto below = static_cast<std::uint16_t>(k - 1), above = static_cast<std::uint16_t>(k);
            out[0] = static_cast<std::uint16_t>(here + below);
            out[1] = static_cast<std::uint16_t>(there + below);
            out[2] = static_cast<std::uint16_t>(there + above);
            out[3] = static_cast<std::uint16_t>(here + below);
            out[4] = static_cast<std::uint16_t>(there + above);
            out[5] = static_cast<std::uint16_t>(here + above);
            out += 6;
        }
    }
}

// Fills one primitive's vertices in order, under the builder transform as it stood at the
// start; their storage is made in one step.
class VertexWriter {
public:
    VertexWriter(MeshChunk& chunk, const MeshBuilder& builder, std::size_t count)
        : place_(builder), out_(append_vertices(chunk, count)) {}
    void add(Vec3 local, ColourBytes colour) { *out_++ = {place_(local), {}, colour, {}}; }

private:
    Placement place_;
    MeshVertex* out_;
};

}  // namespace

ColourBytes smooth_shade(const MeshBuilder& builder, Vec3 local_normal, std::uint32_t rgb) {
    return LocalLight(builder, rgb).shade(local_normal);
}

void add_ellipsoid(MeshBuilder& builder, Vec3 centre, Vec3 radii, std::uint32_t rgb) {
    constexpr std::size_t COLUMNS = 12, SECTIONS = 9;
    MeshChunk& chunk = primitive_chunk(builder, ELLIPSOID_INDICES, COLUMNS * SECTIONS);
    const std::size_t base = chunk.vertices.size();
    VertexWriter out(chunk, builder, COLUMNS * SECTIONS);
    const LocalLight light(builder, rgb);
    // The parts of position and normal that only depend on the latitude.
    struct Latitude {
        float cos_phi, rx, rz, y, normal_y;
    };
    std::array<Latitude, SECTIONS> latitudes;
    for (std::size_t k = 0; k < SECTIONS; ++k) {
        const float phi = -std::numbers::pi_v<float> / 2 + static_cast<float>(k) * std::numbers::pi_v<float> / 8;
        const float sin_phi = std::sin(phi), cos_phi = std::cos(phi);
        latitudes[k] = {cos_phi, radii.x * cos_phi, radii.z * cos_phi, radii.y * sin_phi, sin_phi / radii.y};
    }
    for (std::size_t i = 0; i < COLUMNS; ++i) {
        const Turn t = column_turn(i, COLUMNS);
        const float ct = t.cos, st = t.sin;
        for (const Latitude& l : latitudes) {
            const Vec3 p{l.rx * ct, l.y, l.rz * st};
            const Vec3 n{l.cos_phi * ct / radii.x, l.normal_y, l.cos_phi * st / radii.z};
            out.add(centre + p, light.shade(n));
        }
    }
    join_sections(chunk, base, COLUMNS, SECTIONS);
}

void add_capsule(MeshBuilder& builder, Vec3 p0, Vec3 p1, float r0, float r1, std::uint32_t rgb) {
    constexpr std::size_t COLUMNS = 12, SECTIONS = 6;
    MeshChunk& chunk = primitive_chunk(builder, CAPSULE_INDICES, COLUMNS * SECTIONS);
    const std::size_t base = chunk.vertices.size();
    VertexWriter out(chunk, builder, COLUMNS * SECTIONS);
    const LocalLight light(builder, rgb);
    const Vec3 d = normalize(p1 - p0);
    const Quat turn = shortest_arc(DOWN, d);
    // fmin skips a NaN radius, and a NaN minimum falls back to the length.
    const float c = 0.38f * std::fmin(std::fmin(r0, r1), length(p1 - p0));
    struct Section {
        Vec3 centre;
        float radius;
        float tilt;
    };
    const std::array<Section, SECTIONS> sections = {{
        {p0 - c * d, 0, -1},
        {p0 - 0.68f * c * d, 0.82f * r0, -0.6f},
        {p0, r0, 0},
        {p1, r1, 0},
        {p1 + 0.68f * c * d, 0.82f * r1, 0.6f},
        {p1 + c * d, 0, 1},
    }};
    for (std::size_t i = 0; i < COLUMNS; ++i) {
        const Turn t = column_turn(i, COLUMNS);
        const Vec3 u = rotate(turn, {t.sin, 0, -t.cos});
        for (const Section& s : sections)
            out.add(s.centre + s.radius * u, light.shade(u + s.tilt * d));
    }
    join_sections(chunk, base, COLUMNS, SECTIONS);
}

void add_lobe(MeshBuilder& builder, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 a, Vec3 b, std::uint32_t rgb) {
    constexpr std::size_t COLUMNS = 10, SECTIONS = 8;
    constexpr std::array<float, SECTIONS> RHO = {0.02f, 0.73f, 1.0f, 0.99f, 0.83f, 0.61f, 0.34f, 0.0f};
    MeshChunk& chunk = primitive_chunk(builder, LOBE_INDICES, COLUMNS * SECTIONS);
    const std::size_t base = chunk.vertices.size();
    VertexWriter out(chunk, builder, COLUMNS * SECTIONS);
    const LocalLight light(builder, rgb);
    std::array<Vec3, SECTIONS> centres;
    centres[0] = p0;
    for (std::size_t k = 1; k < SECTIONS; ++k) {
        const float t = static_cast<float>(k) / 7;
        const Vec3 ca = p0 + t * (p1 - p0);
        const Vec3 cb = p1 + t * (p2 - p1);
        centres[k] = ca + t * (cb - ca);
    }
    const Vec3 unit_a = normalize(a), unit_b = normalize(b);
    for (std::size_t i = 0; i < COLUMNS; ++i) {
        const Turn t = column_turn(i, COLUMNS);
        const float s = t.sin, c = t.cos;
        const Vec3 offset = s * a + c * b;
        const ColourBytes shade = light.shade(s * unit_a + c * unit_b);
        for (std::size_t k = 0; k < SECTIONS; ++k) out.add(centres[k] + RHO[k] * offset, shade);
    }
    join_sections(chunk, base, COLUMNS, SECTIONS);
}

void add_lathe(MeshBuilder& builder, Vec3 base_point, std::span<const LatheSection> sections, int segments,
               std::uint32_t rgb) {
    if (sections.empty()) caller_error("add_lathe needs at least one section");
    if (segments <= 0) return;
    const std::size_t n = sections.size();
    const auto columns = static_cast<std::size_t>(segments);
    MeshChunk& chunk = primitive_chunk(builder, columns * (n - 1) * 6, columns * n);
    const std::size_t base = chunk.vertices.size();
    VertexWriter out(chunk, builder, columns * n);
    const LocalLight light(builder, rgb);
    for (std::size_t i = 0; i < columns; ++i) {
        const Turn t = column_turn(i, columns);
        const float s = t.sin, c = t.cos;
        for (std::size_t k = 0; k < n; ++k) {
            const LatheSection& ring = sections[k];
            const LatheSection& up = sections[std::min(k + 1, n - 1)];
            const LatheSection& down = sections[k == 0 ? 0 : k - 1];
            const float dh = up.h - down.h, drx = up.rx - down.rx, drz = up.rz - down.rz, ddz = up.dz - down.dz;
            const Vec3 normal{s * dh, -s * s * drx - c * (c * drz + ddz), c * dh};
            out.add(base_point + Vec3{ring.rx * s, ring.h, ring.rz * c + ring.dz}, light.shade(normal));
        }
    }
    join_sections(chunk, base, columns, n);
}

void add_segment_lathe(MeshBuilder& builder, Vec3 p0, Vec3 p1, std::span<const ProfilePoint> profile,
                       std::span<const ColourBand> bands) {
    std::size_t start = 0;
    for (const ColourBand& band : bands) {
        if (band.last >= profile.size() || band.last < start) caller_error("add_segment_lathe: band out of order");
        start = band.last;
    }
    const float len = length(p1 - p0);
    if (!(len >= 1e-6f)) return;
    LocalFrame frame(builder, p0, shortest_arc(DOWN, (1 / len) * (p1 - p0)));
    constexpr std::size_t COLUMNS = 16;
    start = 0;
    for (const ColourBand& band : bands) {
        const std::size_t first = start, last = band.last;
        start = band.last;
        const std::size_t sections = last - first + 1;
        MeshChunk& chunk = primitive_chunk(builder, (sections - 1) * 96, COLUMNS * sections);
        const std::size_t base = chunk.vertices.size();
        VertexWriter out(chunk, builder, COLUMNS * sections);
        const LocalLight light(builder, band.rgb);
        for (std::size_t i = 0; i < COLUMNS; ++i) {
            const Turn t = column_turn(i, COLUMNS);
            const float c = t.cos, s = t.sin;
            for (std::size_t j = first; j <= last; ++j) {
                // Slope from the neighbours inside this band only, so a band edge keeps its
                // own shading on each side of a shared section.
                const std::size_t lo = j == first ? first : j - 1;
                const std::size_t hi = std::min(j + 1, last);
                const float da = (profile[hi].t - profile[lo].t) * len;
                const float dr = profile[hi].r - profile[lo].r;
                const ProfilePoint& point = profile[j];
                out.add({point.r * c, -point.t * len, point.r * s}, light.shade({da * c, dr, da * s}));
            }
        }
        join_sections(chunk, base, COLUMNS, sections);
    }
}

}  // namespace qlm::mesh
