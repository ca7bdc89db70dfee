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

constexpr LatheSection BRIM_UNDERSIDE[] = {
    {-0.043f, 0.213f, 0.213f, 0}, {-0.045f, 0.36f, 0.36f, 0}, {-0.008f, 0.53f, 0.53f, 0}, {0.004f, 0.545f, 0.545f, 0}};
constexpr LatheSection BRIM_EDGE[] = {{0.004f, 0.545f, 0.545f, 0}, {0.019f, 0.558f, 0.558f, 0}, {0.029f, 0.555f, 0.555f, 0}};
constexpr LatheSection BRIM_TOP[] = {{0.029f, 0.555f, 0.555f, 0}, {0.031f, 0.549f, 0.549f, 0}, {-0.005f, 0.38f, 0.38f, 0},
                                     {0, 0.341f, 0.341f, 0},      {0.103f, 0.329f, 0.329f, 0}};
constexpr LatheSection HAT_BAND[] = {{0.103f, 0.329f, 0.329f, 0}, {0.126f, 0.324f, 0.324f, 0}, {0.126f, 0.302f, 0.302f, 0}};
constexpr LatheSection POINTED_CROWN[] = {{0.126f, 0.302f, 0.302f, 0},       {0.19f, 0.267f, 0.267f, 0},
                                          {0.352f, 0.184f, 0.184f, -0.025f}, {0.455f, 0.146f, 0.146f, -0.04f},
                                          {0.53f, 0.1f, 0.1f, -0.05f},       {0.57f, 0, 0, -0.06f}};
constexpr LatheSection TALL_CROWN_LOW[] = {{0.126f, 0.302f, 0.302f, 0}, {0.342f, 0.194f, 0.194f, 0}};
constexpr LatheSection TALL_CROWN_BAND[] = {{0.342f, 0.194f, 0.194f, 0}, {0.369f, 0.184f, 0.184f, 0}};
constexpr LatheSection TALL_CROWN_HIGH[] = {{0.369f, 0.184f, 0.184f, 0}, {0.816f, 0.013f, 0.013f, 0}};
constexpr LatheSection CAP_CROWN[] = {
    {0.126f, 0.302f, 0.302f, 0}, {0.233f, 0.289f, 0.289f, 0}, {0.266f, 0.255f, 0.255f, 0}, {0.252f, 0, 0, 0}};

constexpr LatheSection CIRCLET_LOW[] = {{0.117f, 0.265f, 0.261f, 0}, {0.133f, 0.274f, 0.268f, 0}};
constexpr LatheSection CIRCLET_BAND[] = {{0.133f, 0.274f, 0.268f, 0}, {0.176f, 0.277f, 0.269f, 0}};
constexpr LatheSection CIRCLET_HIGH[] = {{0.176f, 0.277f, 0.269f, 0}, {0.195f, 0.28f, 0.274f, 0}, {0.196f, 0.23f, 0.23f, 0}};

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
