// The whole figure, rebuilt from scratch every frame: root frame and ground shadow, legs and
// boots, arms and hands, the wand, hips, gown and cape, torso with mantle and jewellery, and
// the head with its face, hair and headwear. Depends on model, face, appearance, accessories.
#pragma once

#include "appearance/appearance.h"
#include "model/character/motion.h"
#include "mesh/geometry.h"
#include "mesh/mesh_builder.h"

#include <cstdint>

namespace qlm::model {

// The figure is made of the mesh vocabulary: builder, geometry and primitives.
using namespace mesh;

// The pose the caller asks for; the preview passes (facing, 0, 0, 0).
struct Pose {
    float facing = 0;           // radians about +y (a copy of the motion state's)
    float vertical_offset = 0;  // raises the whole figure by 1.24 x this
    float height = 0;           // height above the ground; positive tumbles the figure
    float crouch = 0;           // 0..1
};

// A built figure: every chunk to draw, and the wand tip's world position (the root when
// the hand holds no wand).
struct Character {
    MeshBuilder builder;
    Vec3 wand_tip;
};

// Fixed colours of the figure.
inline constexpr std::uint32_t LEGGING = 0x353147;
inline constexpr std::uint32_t DARK_LEATHER = 0x553039;
inline constexpr std::uint32_t LEATHER = 0x683A30;
inline constexpr std::uint32_t SOLE = 0x302336;
inline constexpr std::uint32_t POUCH = 0x9C5432;

// Per-outfit cut: hem placement and flare of gown and cape, and the chest straps.
struct OutfitCut {
    float robe_length;     // the hem sits about 0.76 - length above the ground
    float flare;           // how far the gown widens toward the hem
    float cord_radius;     // start radius of the two chest cords (0: bandolier instead)
    bool studs;            // a circle of 16 studs on the gown
};
inline constexpr OutfitCut OUTFIT_CUTS[4] = {
    {0.425f, 0.47f, 0.013f, false}, {0.647f, 0.67f, 0.029f, false},
    {0.247f, 0.32f, 0.0f, false},   {0.527f, 0.56f, 0.013f, true},
};

// Builds the figure of `appearance` in `motion` and `pose` at `root`; `time` is seconds since
// start. `show_wand` puts the wand in the right hand, `cast` raises that arm (0..1).
Character build_character(const appearance::Appearance& appearance, const MotionState& motion, Pose pose,
                          Vec3 root, float time, bool show_wand, float cast);

// The same into an existing builder (emptied first, its storage reused); returns the wand tip.
Vec3 build_character_into(MeshBuilder& builder, const appearance::Appearance& appearance,
                          const MotionState& motion, Pose pose, Vec3 root, float time, bool show_wand, float cast);

// Reach solver for knees and elbows: the joint between `root` and `end` of a limb whose two
// halves are `half_length` long, bent toward `hint`; it never quite straightens.
Vec3 reach_joint(Vec3 root, Vec3 end, Vec3 hint, float half_length);

// Soft lower limit of the reach solver's form: x above limit + width is kept, below it
// eases down onto `limit` and never passes it.
float soft_at_least(float x, float limit, float width);

// Gown surface: a in [-1, 1] around the body (0 at the back, +-1 the front opening's edges),
// v from the waist (0) to the hem (1), relative to the pelvis centre `origin`.
struct GownShape {
    Vec3 origin;                // pelvis centre in the root frame
    float top_y, hem_y;         // heights relative to the pelvis centre
    float flare;
    float sway_x, sway_z;       // slow hem sway
    float ripple;               // fast hem flutter
    Vec3 at(float a, float v) const;
};

// The gown that build_character wraps around the figure for the same inputs.
GownShape figure_gown(const appearance::Appearance& appearance, const MotionState& motion, Pose pose, float time);

}  // namespace qlm::model
