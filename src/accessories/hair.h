// Hair and headwear, built in the head frame after the face. Hair comes in two passes (back,
// then front); each pass is re-placed by the fitting function, which tucks it under the
// headwear and drapes long hair over the back and shoulders clear of the neck.
#pragma once

#include "appearance/appearance.h"
#include "mesh/geometry.h"
#include "mesh/mesh_builder.h"

#include <array>
#include <cstdint>

namespace qlm::accessories {

using appearance::Appearance;

// Hair style without any hair.
inline constexpr std::uint64_t BALD = 5;
// Headwear values.
inline constexpr std::uint64_t POINTED_HAT = 0, TALL_HAT = 1, FEATHERED_CAP = 2, CIRCLET = 3, NO_HEADWEAR = 4;

// Hair styles with more than the common cut.
inline constexpr std::uint64_t LONG_HAIR = 1, BRAID = 2, BEADED = 3, RAISED_FRINGE = 4;

// Back locks: a short one's root-to-tip length and how far its tip ends below the root; a
// long one's length (plus more toward the sides) and how much lower than a short one it reaches.
inline constexpr float SHORT_LOCK_LENGTH = 0.165f, SHORT_LOCK_DROP = 0.012f;
inline constexpr float LONG_LOCK_LENGTH = 0.51f, LONG_LOCK_SIDE_EXTRA = 0.18f, LONG_LOCK_EXTRA_DROP = 0.235f;

// Beads of the braided crown (style 3) and the two on each of its back locks.
inline constexpr mesh::Vec3 CROWN_BEAD_RADII{0.047f, 0.043f, 0.093f};
inline constexpr mesh::Vec3 LOCK_BEAD_RADII{0.028f, 0.03f, 0.087f};
// The braid's tie, from the last bead to the tuft.
inline constexpr float BRAID_TIE_RADII[2] = {0.046f, 0.042f};

enum class HairPass { Back, Front };

// Where the head frame sits in the chest frame (origin at the pelvis centre, +y up along
// the torso), so the drape can keep hair out of the shoulders and neck as the head moves.
struct HeadPlacement {
    mesh::Quat rotation;  // head frame orientation relative to the chest frame
    mesh::Vec3 position;  // head frame origin in the chest frame
};

// One fringe lock: the lobe's control points (the end before the sway term) and whether it
// takes the highlight colour.
struct FringeLock {
    mesh::Vec3 p0, p1, p2;
    bool highlight;
};

// The five fringe locks of a style, in build order; style 4 raises and lengthens them.
std::array<FringeLock, 5> fringe_locks(std::uint64_t style);

// Radii of braid bead i (0 the largest, by the ear).
mesh::Vec3 braid_bead_radii(int i);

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
