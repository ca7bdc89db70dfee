// Flat-shaded primitives: four-band face lighting, tapered faceted cylinders and gems.
#pragma once

#include "mesh/mesh_builder.h"

#include <cstdint>

namespace qlm::mesh {

// Face colour for `normal` (local frame) under the builder rotation: lit, plain, dim or
// shadow band of 0xRRGGBB `rgb`, alpha 1. A zero or non-finite normal counts as (0, 0, 0).
Rgba flat_shade(const MeshBuilder& builder, Vec3 normal, std::uint32_t rgb);

// Faceted cylinder from p0 (radius r0) to p1 (radius r1) with `segments` side quads and a
// cap quad per segment at each end whose radius is positive; 0 segments emits nothing.
void add_taper(MeshBuilder& builder, Vec3 p0, Vec3 p1, float r0, float r1, int segments,
               std::uint32_t rgb);

// Crystal: two five-sided cones base to base around `centre`, half-height 1.43·r.
void add_gem(MeshBuilder& builder, Vec3 centre, float r, std::uint32_t rgb);

}  // namespace qlm::mesh
