// The wand in the character's right hand: a faceted shaft with gold fittings, one of four
// tip ornaments and a glowing orb whose world position anchors the preview's sparkle.
#pragma once

#include "appearance/appearance.h"
#include "mesh/mesh_builder.h"

#include <array>
#include <cstdint>

namespace qlm::appearance {

// Length factor and shaft colour of one wand style.
struct WandStyle {
    float length = 1;
    std::uint32_t shaft = 0;
};

// Styles 0-4: plain, forked tip, crown of eight prongs, hooked curl, glowing spiral.
inline constexpr std::array<WandStyle, 5> WAND_STYLES = {{
    {1.0f, 0x492533}, {1.19f, 0x94512A}, {1.07f, 0xF2B942}, {1.18f, 0x435291}, {1.3f, 0x2B274B}}};

// Gold of the collar, the band below the tip and the crown and curl ornaments.
inline constexpr std::uint32_t WAND_GOLD = 0xFFCE68;

// Tip of a wand held at `hand` (local frame): hand + L·(−0.35, 0.485, 0.39).
mesh::Vec3 wand_tip(mesh::Vec3 hand, const Appearance& appearance);

// Emits the wand of `appearance.wand` held at `hand`, its butt `butt_length` behind the
// hand; returns the tip in world coordinates. A style past 4 is a caller_error.
mesh::Vec3 add_wand(mesh::MeshBuilder& builder, mesh::Vec3 hand, float butt_length,
                     const Appearance& appearance);

}  // namespace qlm::appearance
