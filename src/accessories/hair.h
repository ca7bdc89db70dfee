// Hair and headwear, built in the head frame after the face. Hair comes in two passes (back,
// then front); each pass is re-placed by the fitting function, which tucks it under the
// headwear and drapes long hair over the back and shoulders clear of the neck.
#pragma once

#include "appearance/appearance.h"
#include "mesh/geometry.h"
#include "mesh/mesh_builder.h"

#include <cstdint>

namespace qlm::accessories {

using appearance::Appearance;

// Hair style without any hair.
inline constexpr std::uint64_t BALD = 5;
// Headwear values.
inline constexpr std::uint64_t POINTED_HAT = 0, TALL_HAT = 1, FEATHERED_CAP = 2, CIRCLET = 3, NO_HEADWEAR = 4;

enum class HairPass { Back, Front };

// Where the head frame sits in the chest frame (origin at the pelvis centre, +y up along
// the torso), so the drape can keep hair out of the shoulders and neck as the head moves.
struct HeadPlacement {
    mesh::Quat rotation;  // head frame orientation relative to the chest frame
    mesh::Vec3 position;  // head frame origin in the chest frame
};

// Highlight of a hair colour: each channel min(255, 1.09 * channel + 9), truncated.
std::uint32_t hair_highlight(std::uint32_t base);

// One hair pass of `appearance`'s style (nothing for style 5); `sway` bends lock ends.
void build_hair(mesh::MeshBuilder& builder, const Appearance& appearance, mesh::Vec3 sway, HairPass pass);

// The fitting function for one vertex of the head frame: tuck under the headwear, then
// drape below y = -0.06. Returns `p` itself wherever it leaves it in place.
mesh::Vec3 fit_hair(mesh::Vec3 p, const Appearance& appearance, const HeadPlacement& head);

// Both hair passes, each fitted with deform_since, unless the style is 5 (no hair).
void build_fitted_hair(mesh::MeshBuilder& builder, const Appearance& appearance, mesh::Vec3 sway,
                       const HeadPlacement& head);

}  // namespace qlm::accessories
