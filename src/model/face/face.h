// The head in its own frame (origin at the head's centre, +y up, +z where the face looks):
// the smooth head shape, pointed ears with earrings, painted-on eyes, lids and lashes,
// brows, freckles, nose and mouth. Hair and headwear are added in the same frame afterwards.
#pragma once

#include "appearance/appearance.h"
#include "model/face/expression.h"
#include "mesh/mesh_builder.h"

#include <array>
#include <cstdint>

namespace qlm::model {

// The figure is made of the mesh vocabulary: builder, geometry and primitives.
using namespace mesh;

// Iris colours by glow colour index.
inline constexpr std::array<std::uint32_t, 8> EYE_COLOURS = {
    0x1888A0, 0x259574, 0xC27729, 0xB04B39, 0xA63955, 0x995184, 0x6B56B5, 0x50758C};

// Freckle colours by skin index.
inline constexpr std::array<std::uint32_t, 8> FRECKLE_COLOURS = {
    0xE8A38A, 0xD48A68, 0xC57350, 0x9E5141, 0x854037, 0x673430, 0x49252B, 0x311C26};

// Lip colours: skin indices 0-4 take the lighter one, 5-7 the darker.
inline constexpr Rgba MOUTH_LIGHT{0.396f, 0.180f, 0.220f, 1};
inline constexpr Rgba MOUTH_DARK{0.196f, 0.098f, 0.157f, 1};

// Radius of the sphere the painted features sit on (the head's widest section).
inline constexpr float FACE_SPHERE_RADIUS = 0.205f;

// Iris colour of `appearance` (0xRRGGBB).
std::uint32_t eye_colour(const appearance::Appearance& appearance);

// Lip colour of `appearance`.
Rgba mouth_colour(const appearance::Appearance& appearance);

// Emits head shape, both ears, earrings, eyes, lids, brows and freckles (right side, then
// left), nose and mouth, in the builder's current frame (the head frame).
void build_head(MeshBuilder& builder, const appearance::Appearance& appearance, const Expression& expression);

// Eye geometry of one side (s = -1 right, +1 left), e from -1 (inner) to 1 (outer corner).
struct EyeShape {
    float side = 1;
    Expression expression;

    float x(float e) const;        // horizontal position of the eye parameter e
    float y_low(float e) const;    // lower lid
    float y_open(float e) const;   // upper lid fully open
    float y_up(float e) const;     // upper lid at the current openness
    struct Lids {
        float low, up;
    };
    Lids lids(float e) const;      // y_low and y_up together, for the price of one
    float z(float e) const;        // depth on the face sphere, just in front of the skin
};

// Depth of a point at horizontal offset x on the face sphere (0 beyond its edge).
float face_depth(float x);

}  // namespace qlm::model
