// The four headwear of the figure (pointed hat, tall hat, feathered cap, circlet), built in
// the head frame after the hair; headwear 4 is none.
#pragma once

#include "accessories/hair.h"

namespace qlm::accessories {

// The one look whose pointed hat droops to the figure's left instead of its right.
inline constexpr Appearance FLIPPED_TIP_APPEARANCE{2, 1, 3, 1, 2, 0, 2, 0, 1};

// Where the hat frame sits in the head frame, and its backward tilt (-0.137 rad about x).
inline constexpr mesh::Vec3 HAT_FRAME_OFFSET{0, 0.179f, -0.016f};
inline constexpr mesh::Quat HAT_FRAME_TILT{-0.068446f, 0, 0, 0.997655f};

// Sideways droop of the pointed hat's tip: -1 (toward the figure's right) or +1.
float pointed_tip_side(const Appearance& appearance);

// Emits the headwear of `appearance` in the builder's current (head) frame.
void build_headwear(mesh::MeshBuilder& builder, const Appearance& appearance);

}  // namespace qlm::accessories
