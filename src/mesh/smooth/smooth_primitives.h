// Smooth-shaded primitives: surfaces lit per vertex, built from sections of vertices around
// an axis and joined column by column into triangles. Each primitive asks chunk_for once for
// all of its indices, so it never straddles two chunks.
#pragma once

#include "mesh/mesh_builder.h"

#include <cstdint>
#include <span>

namespace qlm::mesh {

// One ring of add_lathe: height, x radius, z radius and forward (z) offset.
struct LatheSection {
    float h = 0, rx = 0, rz = 0, dz = 0;
};

// One point of an add_segment_lathe profile: fraction along the segment and radius.
struct ProfilePoint {
    float t = 0, r = 0;
};

// A colour band of add_segment_lathe: the profile index where it ends (inclusive) and its
// colour; it starts where the previous band ended (0 for the first).
struct ColourBand {
    std::size_t last = 0;
    std::uint32_t rgb = 0;
};

// Index counts of each primitive, as they ask chunk_for.
inline constexpr std::size_t ELLIPSOID_INDICES = 576;
inline constexpr std::size_t CAPSULE_INDICES = 360;
inline constexpr std::size_t LOBE_INDICES = 420;

// Vertex colour for a normal in the primitive's local frame (not necessarily unit) under the
// builder rotation: diffuse with a narrow terminator plus a highlight, alpha 255.
ColourBytes smooth_shade(const MeshBuilder& builder, Vec3 local_normal, std::uint32_t rgb);

// Ellipsoid of half-axes `radii` around `centre`: 12 columns × 9 latitudes, 108 vertices.
void add_ellipsoid(MeshBuilder& builder, Vec3 centre, Vec3 radii, std::uint32_t rgb);

// Limb from p0 (radius r0) to p1 (radius r1) with domed ends: 12 columns × 6 sections.
void add_capsule(MeshBuilder& builder, Vec3 p0, Vec3 p1, float r0, float r1, std::uint32_t rgb);

// Tapered lock or leaf along the quadratic curve P0, P1, P2 with cross-section half-axes
// A and B: 10 columns × 8 sections, shaded per column.
void add_lobe(MeshBuilder& builder, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 a, Vec3 b, std::uint32_t rgb);

// Surface of revolution about the vertical axis through `base`, one ring per section;
// a single section gives vertices and no triangles. `sections` must not be empty.
void add_lathe(MeshBuilder& builder, Vec3 base, std::span<const LatheSection> sections,
               int segments, std::uint32_t rgb);

// Banded surface of revolution along p0 → p1 (16 columns); nothing when |p1 − p0| < 1e-6.
// Every band must end below profile.size() and not before its start (else caller_error).
void add_segment_lathe(MeshBuilder& builder, Vec3 p0, Vec3 p1,
                       std::span<const ProfilePoint> profile, std::span<const ColourBand> bands);

}  // namespace qlm::mesh
