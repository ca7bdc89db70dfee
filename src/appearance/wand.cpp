// The wand: shaft, gold fittings, tip ornament, orb and spark, all faceted tapers and gems.
#include "appearance/wand.h"

#include "mesh/flat_primitives.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace qlm::appearance {

using mesh::Vec3;

namespace {

constexpr Vec3 TIP_DIRECTION{-0.35f, 0.485f, 0.39f};

const WandStyle& style_of(const Appearance& appearance) {
    if (appearance.wand >= WAND_STYLES.size()) mesh::caller_error("wand style past 4");
    return WAND_STYLES[appearance.wand];
}

// Two prongs that splay out sideways and then close in above the tip.
void add_fork(mesh::MeshBuilder& builder, Vec3 tip, Vec3 dir, Vec3 across, std::uint32_t rgb) {
    const Vec3 root = tip - 0.36f * dir;
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 elbow = tip - 0.094f * dir + side * 0.14f * across;
        const Vec3 point = tip + 0.11f * dir + side * 0.097f * across;
        mesh::add_taper(builder, root, elbow, 0.052f, 0.034f, 6, rgb);
        mesh::add_taper(builder, elbow, point, 0.038f, 0, 6, rgb);
    }
}

// Eight cones radiating round the tip across the shaft, long and short in turn.
void add_crown(mesh::MeshBuilder& builder, Vec3 tip, Vec3 across, Vec3 second) {
    for (int j = 0; j < 8; ++j) {
        const float theta = static_cast<float>(j) * 2 * std::numbers::pi_v<float> / 8;
        const float reach = j % 2 == 0 ? 0.222f : 0.158f;
        const Vec3 end = tip + reach * (std::cos(theta) * across + std::sin(theta) * second);
        mesh::add_taper(builder, tip, end, 0.051f, 0, 5, WAND_GOLD);
    }
}

// A thick-in-the-middle hook that wraps the orb, opening toward the shaft.
void add_curl(mesh::MeshBuilder& builder, Vec3 tip, Vec3 dir, Vec3 across) {
    const auto point = [&](int step) {
        const float angle = static_cast<float>(step) * 0.397f;
        return tip + 0.183f * (std::cos(angle) * dir + std::sin(angle) * across);
    };
    for (int j = 0; j < 12; ++j) {
        const int from = j - 6, to = j - 5;
        mesh::add_taper(builder, point(from), point(to), 0.061f - 0.009f * static_cast<float>(std::abs(from)),
                         0.061f - 0.009f * static_cast<float>(std::abs(to)), 6, WAND_GOLD);
    }
}

// A glowing helix wound round the shaft from 15% to 92% of the way to the tip.
void add_spiral(mesh::MeshBuilder& builder, Vec3 hand, Vec3 tip, Vec3 across, Vec3 second, std::uint32_t glow) {
    const auto point = [&](int i) {
        const float angle = static_cast<float>(i) * 0.686f;
        const float along = 0.15f + 0.035f * static_cast<float>(i);
        return hand + along * (tip - hand) + 0.065f * (std::cos(angle) * across + std::sin(angle) * second);
    };
    for (int i = 0; i < 22; ++i) mesh::add_taper(builder, point(i), point(i + 1), 0.022f, 0.022f, 5, glow);
}

}  // namespace

Vec3 wand_tip(Vec3 hand, const Appearance& appearance) { return hand + style_of(appearance).length * TIP_DIRECTION; }

Vec3 add_wand(mesh::MeshBuilder& builder, Vec3 hand, float butt_length, const Appearance& appearance) {
    const WandStyle& style = style_of(appearance);
    const std::uint32_t glow = *appearance_colour(appearance, AppearanceField::glow_colour);
    const Vec3 tip = wand_tip(hand, appearance);
    const Vec3 dir = mesh::normalize(tip - hand);
    const Vec3 butt = hand - butt_length * dir;

    mesh::add_taper(builder, butt, tip, 0.046f, 0.018f, 7, style.shaft);
    mesh::add_taper(builder, hand, hand + 0.076f * dir, 0.059f, 0.054f, 7, WAND_GOLD);
    mesh::add_taper(builder, tip - 0.135f * dir, tip, 0.039f, 0.025f, 7, WAND_GOLD);

    const Vec3 across = mesh::normalize(mesh::cross(dir, {0, 0, 1}));
    const Vec3 second = mesh::cross(across, dir);
    switch (appearance.wand) {
    case 1: add_fork(builder, tip, dir, across, style.shaft); break;
    case 2: add_crown(builder, tip, across, second); break;
    case 3: add_curl(builder, tip, dir, across); break;
    case 4: add_spiral(builder, hand, tip, across, second, glow); break;
    default: break;
    }

    mesh::add_gem(builder, tip, 0.084f, glow);
    mesh::add_gem(builder, tip + Vec3{0, 0.032f, 0}, 0.041f, 0xFFFFFF);
    return mesh::transform_point(builder, tip);
}

}  // namespace qlm::appearance
