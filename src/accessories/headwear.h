// The four headwear of the figure (pointed hat, tall hat, feathered cap, circlet), built in
// the head frame after the hair; headwear 4 is none.
#pragma once

#include "accessories/hair.h"
#include "mesh/smooth/smooth_primitives.h"

namespace qlm::accessories {

// The one look whose pointed hat droops to the figure's left instead of its right.
inline constexpr Appearance FLIPPED_TIP_APPEARANCE{2, 1, 3, 1, 2, 0, 2, 0, 1};

// Where the hat frame sits in the head frame, and its backward tilt (-0.137 rad about x).
inline constexpr mesh::Vec3 HAT_FRAME_OFFSET{0, 0.179f, -0.016f};
inline constexpr mesh::Quat HAT_FRAME_TILT{-0.068446f, 0, 0, 0.997655f};

// Hat lathes in the hat frame (height, x radius, z radius, z offset): brim underside,
// edge and top, and the band; every hat has these.
inline constexpr mesh::LatheSection BRIM_UNDERSIDE[] = {
    {-0.043f, 0.213f, 0.213f, 0}, {-0.045f, 0.36f, 0.36f, 0}, {-0.008f, 0.53f, 0.53f, 0}, {0.004f, 0.545f, 0.545f, 0}};
inline constexpr mesh::LatheSection BRIM_EDGE[] = {
    {0.004f, 0.545f, 0.545f, 0}, {0.019f, 0.558f, 0.558f, 0}, {0.029f, 0.555f, 0.555f, 0}};
inline constexpr mesh::LatheSection BRIM_TOP[] = {{0.029f, 0.555f, 0.555f, 0}, {0.031f, 0.549f, 0.549f, 0},
                                                   {-0.005f, 0.38f, 0.38f, 0},  {0, 0.341f, 0.341f, 0},
                                                   {0.103f, 0.329f, 0.329f, 0}};
inline constexpr mesh::LatheSection HAT_BAND[] = {
    {0.103f, 0.329f, 0.329f, 0}, {0.126f, 0.324f, 0.324f, 0}, {0.126f, 0.302f, 0.302f, 0}};
// The crowns: pointed hat, tall hat (low part, band, high part) and feathered cap.
inline constexpr mesh::LatheSection POINTED_CROWN[] = {
    {0.126f, 0.302f, 0.302f, 0},       {0.19f, 0.267f, 0.267f, 0},      {0.352f, 0.184f, 0.184f, -0.025f},
    {0.455f, 0.146f, 0.146f, -0.04f}, {0.53f, 0.1f, 0.1f, -0.05f},     {0.57f, 0, 0, -0.06f}};
inline constexpr mesh::LatheSection TALL_CROWN_LOW[] = {{0.126f, 0.302f, 0.302f, 0}, {0.342f, 0.194f, 0.194f, 0}};
inline constexpr mesh::LatheSection TALL_CROWN_BAND[] = {{0.342f, 0.194f, 0.194f, 0}, {0.369f, 0.184f, 0.184f, 0}};
inline constexpr mesh::LatheSection TALL_CROWN_HIGH[] = {{0.369f, 0.184f, 0.184f, 0}, {0.816f, 0.013f, 0.013f, 0}};
inline constexpr mesh::LatheSection CAP_CROWN[] = {
    {0.126f, 0.302f, 0.302f, 0}, {0.233f, 0.289f, 0.289f, 0}, {0.266f, 0.255f, 0.255f, 0}, {0.252f, 0, 0, 0}};

// The circlet in the head frame: gold rim, coloured band, gold rim.
inline constexpr mesh::LatheSection CIRCLET_LOW[] = {{0.117f, 0.265f, 0.261f, 0}, {0.133f, 0.274f, 0.268f, 0}};
inline constexpr mesh::LatheSection CIRCLET_BAND[] = {{0.133f, 0.274f, 0.268f, 0}, {0.176f, 0.277f, 0.269f, 0}};
inline constexpr mesh::LatheSection CIRCLET_HIGH[] = {
    {0.176f, 0.277f, 0.269f, 0}, {0.195f, 0.28f, 0.274f, 0}, {0.196f, 0.23f, 0.23f, 0}};

// Sideways droop of the pointed hat's tip: -1 (toward the figure's right) or +1.
float pointed_tip_side(const Appearance& appearance);

// Emits the headwear of `appearance` in the builder's current (head) frame.
void build_headwear(mesh::MeshBuilder& builder, const Appearance& appearance);

}  // namespace qlm::accessories
