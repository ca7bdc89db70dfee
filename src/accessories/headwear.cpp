// Headwear lathes and ornaments. The hats sit in a frame tilted back on the head, so the
// brim shades the eyes less and the crown leans away from the face.
#include "accessories/headwear.h"

#include "mesh/flat_primitives.h"
#include "mesh/smooth/smooth_primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qlm::accessories {

namespace {

using mesh::add_capsule;
using mesh::add_gem;
using mesh::add_lathe;
using mesh::add_lobe;
using mesh::add_taper;
using mesh::LatheSection;
using mesh::MeshBuilder;
using mesh::Vec3;

constexpr std::uint32_t GOLD = 0xFFCD66;

template <class Table>
auto pick(const Table& table, std::uint64_t index) {
    return table[std::min<std::uint64_t>(index, table.size() - 1)];
}

void build_circlet(MeshBuilder& builder, std::uint32_t band, std::uint32_t glow) {
    add_lathe(builder, {}, CIRCLET_LOW, 32, GOLD);
    add_lathe(builder, {}, CIRCLET_BAND, 32, band);
    add_lathe(builder, {}, CIRCLET_HIGH, 32, GOLD);
    for (int j = 0; j < 10; ++j) {
        float theta = j * 2 * std::numbers::pi_v<float> / 10;
        float s = std::sin(theta), c = std::cos(theta);
        float height = j % 2 == 0 ? 0.173f : 0.09f;
        Vec3 base{0.26f * s, 0.185f, 0.26f * c};
        add_taper(builder, base, base + Vec3{0.046f * s, height, 0.046f * c}, 0.085f, 0, 4, GOLD);
        add_gem(builder, {0.326f * s, 0.185f, 0.326f * c}, 0.036f, glow);
    }
}

void build_hat(MeshBuilder& builder, const Appearance& appearance, std::uint32_t colour, std::uint32_t glow) {
    std::uint32_t shade = appearance::robe_lining(colour);
    mesh::LocalFrame hat(builder, HAT_FRAME_OFFSET, HAT_FRAME_TILT);
    add_lathe(builder, {}, BRIM_UNDERSIDE, 32, shade);
    add_lathe(builder, {}, BRIM_EDGE, 32, GOLD);
    add_lathe(builder, {}, BRIM_TOP, 32, shade);
    add_lathe(builder, {}, HAT_BAND, 32, GOLD);

    switch (appearance.headwear) {
    case POINTED_HAT: {
        float d = pointed_tip_side(appearance);
        add_lathe(builder, {}, POINTED_CROWN, 32, colour);
        add_lobe(builder, {0, 0.244f, 0}, {-0.032f * d, 0.763f, -0.107f}, {0.414f * d, 0.52f, -0.115f},
                 {0.091f * d, -0.084f, 0}, {0, 0, 0.135f}, colour);
        add_gem(builder, {0.414f * d, 0.495f, -0.115f}, 0.041f, GOLD);
        break;
    }
    case TALL_HAT:
        add_lathe(builder, {}, TALL_CROWN_LOW, 32, colour);
        add_lathe(builder, {}, TALL_CROWN_BAND, 32, GOLD);
        add_lathe(builder, {}, TALL_CROWN_HIGH, 32, colour);
        add_gem(builder, {0.001f, 0.818f, 0}, 0.05f, glow);
        break;
    default: {
        Vec3 p0{0.269f, 0.065f, 0.114f}, p2{0.572f, 0.538f, -0.002f};
        add_lathe(builder, {}, CAP_CROWN, 32, colour);
        add_lobe(builder, p0, {0.508f, 0.271f, 0.114f}, p2, {0.074f, -0.04f, 0}, {0, 0, 0.039f}, glow);
        add_capsule(builder, p0, p2, 0.012f, 0.003f, GOLD);
        break;
    }
    }
    add_gem(builder, {0, 0.084f, 0.334f}, 0.072f, GOLD);
    add_gem(builder, {0, 0.084f, 0.378f}, 0.043f, glow);
}

}  // namespace

float pointed_tip_side(const Appearance& appearance) { return appearance == FLIPPED_TIP_APPEARANCE ? 1.0f : -1.0f; }

void build_headwear(MeshBuilder& builder, const Appearance& appearance) {
    if (appearance.headwear >= NO_HEADWEAR) return;
    std::uint32_t colour = pick(appearance::CLOTH_COLOURS, appearance.headwear_colour);
    std::uint32_t glow = pick(appearance::GLOW_COLOURS, appearance.glow_colour);
    if (appearance.headwear == CIRCLET) {
        build_circlet(builder, colour, glow);
        return;
    }
    build_hat(builder, appearance, colour, glow);
}

}  // namespace qlm::accessories
