// The six hair styles and the fitting function. Locks are lobes rooted on the hair cap;
// their exact control points are ours, tuned by eye on the contact sheet
// (tools/charactersheet) from every facing.
#include "accessories/hair.h"

#include "mesh/smooth/deform.h"
#include "mesh/smooth/smooth_primitives.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qlm::accessories {

namespace {

using mesh::add_capsule;
using mesh::add_ellipsoid;
using mesh::add_lobe;
using mesh::MeshBuilder;
using mesh::Quat;
using mesh::Vec3;

constexpr std::uint32_t TIE_GOLD = 0xF7BF59;

float smoothstep01(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

Vec3 curve_point(Vec3 p0, Vec3 p1, Vec3 p2, float t) {
    Vec3 a = p0 + t * (p1 - p0), b = p1 + t * (p2 - p1);
    return a + t * (b - a);
}

struct Colours {
    std::uint32_t base, highlight;
};

// Back locks reach from a root inside the cap to a tip just outside it. A short lock is
// 0.165 from root to tip and ends 0.012 below its root; a long one is 0.51 long (0.69 at the
// sides) and its tip hangs 0.235 lower than a short one's (0.18 more at the sides).
constexpr float LOCK_TIP_DEPTH = 0.26f;
constexpr float LONG_LOCK_ROOT_DEPTH = 0.1f;
constexpr float SHORT_LOCK_ROOT = 0.02f;

struct BackLock {
    float root_depth, root_height, tip_height, bulge, sag;
};

BackLock back_lock(std::uint64_t style, float lateral) {
    float short_tip = SHORT_LOCK_ROOT - SHORT_LOCK_DROP;
    if (style != LONG_HAIR) {
        float across = std::sqrt(SHORT_LOCK_LENGTH * SHORT_LOCK_LENGTH - SHORT_LOCK_DROP * SHORT_LOCK_DROP);
        return {LOCK_TIP_DEPTH - across, SHORT_LOCK_ROOT, short_tip, 0.275f, -0.09f};
    }
    float across = LOCK_TIP_DEPTH - LONG_LOCK_ROOT_DEPTH;
    float length = LONG_LOCK_LENGTH + LONG_LOCK_SIDE_EXTRA * lateral;
    float tip = short_tip - LONG_LOCK_EXTRA_DROP - LONG_LOCK_SIDE_EXTRA * lateral;
    return {LONG_LOCK_ROOT_DEPTH, tip + std::sqrt(length * length - across * across), tip, 0.33f, 0};
}

void build_back(MeshBuilder& builder, const Appearance& appearance, Colours colours, Vec3 sway) {
    add_ellipsoid(builder, {0, 0.105f, -0.032f}, {0.228f, 0.199f, 0.222f}, colours.base);
    add_ellipsoid(builder, {0, 0.006f, -0.092f}, {0.209f, 0.187f, 0.16f}, colours.base);

    std::uint64_t style = appearance.hair_style;
    if (style == BEADED) {
        // A braided crown from ear to ear over the top of the head.
        for (int i = 0; i < 7; ++i) {
            float x = -0.19f + i * (0.38f / 6);
            float q = x / 0.236f;
            float y = 0.105f + 0.206f * std::sqrt(std::max(0.0f, 1 - q * q)) - 0.012f;
            add_ellipsoid(builder, {x, y, 0.03f}, CROWN_BEAD_RADII, i % 2 == 0 ? colours.base : colours.highlight);
        }
    }

    const Vec3 centre{0, 0, -0.04f};
    for (int i = -5; i <= 5; ++i) {
        float angle = 0.299f * i;
        Vec3 out{std::sin(angle), 0, -std::cos(angle)};
        Vec3 across{std::cos(angle), 0, std::sin(angle)};
        Vec3 wave{0, 0.021f * std::cos(3 * angle), 0};
        std::uint32_t colour = i % 3 == 0 ? colours.highlight : colours.base;
        BackLock shape = back_lock(style, std::abs(std::sin(angle)));
        // Rooted inside the cap, the lock bulges out over the back of the head to its tip.
        Vec3 p0 = centre + shape.root_depth * out + Vec3{0, shape.root_height, 0} + wave;
        Vec3 p2 = centre + LOCK_TIP_DEPTH * out + Vec3{0, shape.tip_height, 0} + wave + 0.067f * sway;
        Vec3 p1 = centre + shape.bulge * out + Vec3{0, 0.5f * (shape.root_height + shape.tip_height) + shape.sag, 0} + wave;
        add_lobe(builder, p0, p1, p2, 0.064f * across, 0.036f * out, colour);
        if (style == BEADED) {
            for (int k = 0; k < 2; ++k) {
                Vec3 at = curve_point(p0, p1, p2, 0.4f + 0.22f * k);
                add_ellipsoid(builder, at, LOCK_BEAD_RADII, k == 0 ? colours.base : colours.highlight);
            }
        }
    }
}

void build_fringe(MeshBuilder& builder, const Appearance& appearance, Colours colours, Vec3 sway) {
    for (const FringeLock& lock : fringe_locks(appearance.hair_style)) {
        add_lobe(builder, lock.p0, lock.p1, lock.p2 + 0.067f * sway, {0.071f, 0, 0}, {0, 0, 0.038f},
                 lock.highlight ? colours.highlight : colours.base);
    }
}

void build_side_locks(MeshBuilder& builder, const Appearance& appearance, Colours colours, Vec3 sway) {
    for (float s : {-1.0f, 1.0f}) {
        // In front of the ear, down to the jaw.
        add_lobe(builder, {0.168f * s, 0.17f, 0.1f}, {0.232f * s, 0.03f, 0.118f},
                 Vec3{0.205f * s, -0.115f, 0.085f} + 0.067f * sway, {0, 0.0f, 0.055f}, {0.026f * s, 0, 0},
                 colours.highlight);

        if (appearance.hair_style == LONG_HAIR) {
            add_lobe(builder, {0.19f * s, 0.13f, 0.02f}, {0.28f * s, -0.1f, 0.04f},
                     Vec3{0.255f * s, -0.43f, 0.07f} + 0.067f * sway, {0, 0, 0.062f}, {0.03f * s, 0, 0},
                     colours.base);
        } else if (appearance.hair_style == BRAID) {
            // From under the ear the braid comes forward over the front of the shoulder and
            // hangs down the chest, clear of the mantle, so the drape leaves its beads round.
            Vec3 at{0.215f * s, -0.09f, 0.08f};
            Vec3 bottom = at;
            for (int i = 0; i < 9; ++i) {
                Vec3 radii = braid_bead_radii(i);
                float swing = (i % 2 == 0 ? 1.0f : -1.0f) * 0.014f * s;
                float forward = smoothstep01((-0.07f - at.y) / 0.2f);
                Vec3 centre = Vec3{at.x + swing, at.y, 0.08f + 0.21f * forward} + (i / 8.0f) * 0.067f * sway;
                add_ellipsoid(builder, centre, radii, i % 2 == 0 ? colours.base : colours.highlight);
                bottom = centre - Vec3{0, 0.8f * radii.y, 0};
                at.y -= 1.25f * radii.y;
            }
            Vec3 tie_end = bottom + Vec3{0, -0.03f, 0.004f};
            add_capsule(builder, bottom, tie_end, BRAID_TIE_RADII[0], BRAID_TIE_RADII[1], TIE_GOLD);
            add_lobe(builder, tie_end, tie_end + Vec3{0.01f * s, -0.06f, 0.01f},
                     tie_end + Vec3{0.004f * s, -0.11f, 0.004f} + 0.067f * sway, {0.032f, 0, 0}, {0, 0, 0.032f},
                     colours.base);
        }
    }
}

// The drape works in the body frame: the chest frame moved up to the chest centre, level
// with the shoulder joints. Short hair rests on a floor just above the shoulders and the
// collar; long hair falls over a shoulder body, an elliptic column as wide as the upper arms
// under a dome over the shoulders, and fades in below the ears so it does not kink there.
constexpr float CHEST_CENTRE_HEIGHT = 0.491f;
constexpr float SHORT_HAIR_FLOOR = 0.142f;
constexpr float SHOULDER_HALF_WIDTH = 0.47f;
constexpr float SHOULDER_HALF_DEPTH_FRONT = 0.21f;
constexpr float SHOULDER_HALF_DEPTH_BACK = 0.24f;
constexpr float SHOULDER_DOME = 0.142f;
constexpr float LONG_DRAPE_FULL = 0.214f;
constexpr float LONG_DRAPE_NONE = 0.24f;
constexpr float NECK_RADIUS = 0.1f;
constexpr float DRAPE_START = -0.06f;

// Soft lower limit: x above `limit + width` is kept, below it eases onto `limit`.
float soft_floor(float x, float limit, float width) {
    float t = (x - limit) / width;
    if (t >= 1) return x;
    float k = std::max(t + 1, 0.0f);
    return limit + width * k * k / 4;
}

Vec3 over_shoulders(Vec3 q) {
    float u = q.x / SHOULDER_HALF_WIDTH;
    float w = q.z / (q.z > 0 ? SHOULDER_HALF_DEPTH_FRONT : SHOULDER_HALF_DEPTH_BACK);
    float v = std::max(0.0f, q.y) / SHOULDER_DOME;
    float rho = std::sqrt(u * u + w * w + v * v);
    float kept = soft_floor(rho, 1.0f, 0.08f);
    if (kept == rho) return q;
    if (rho < 1e-4f) return {q.x, SHOULDER_DOME * kept, q.z};
    float k = kept / rho;
    return {q.x * k, q.y > 0 ? q.y * k : q.y, q.z * k};
}

Vec3 clear_of_neck(Vec3 q) {
    float r = std::sqrt(q.x * q.x + q.z * q.z);
    float pushed = soft_floor(r, NECK_RADIUS, 0.02f);
    if (pushed == r || r < 1e-5f) return q;
    return {q.x * pushed / r, q.y, q.z * pushed / r};
}

Vec3 drape(Vec3 q, std::uint64_t style) {
    if (style != LONG_HAIR && style != BRAID) {
        q.y = soft_floor(q.y, SHORT_HAIR_FLOOR, 0.03f);
        return clear_of_neck(q);
    }
    float weight = smoothstep01((LONG_DRAPE_NONE - q.y) / (LONG_DRAPE_NONE - LONG_DRAPE_FULL));
    Vec3 kept = clear_of_neck(over_shoulders(q));
    return weight == 1 ? kept : q + weight * (kept - q);
}

}  // namespace

std::array<FringeLock, 5> fringe_locks(std::uint64_t style) {
    int i = style == RAISED_FRINGE ? 1 : 0;
    float d = i ? 0.081f : 0.055f;
    float e = i ? 0.238f : 0.171f;
    constexpr float END_X[5][2] = {{-0.203f, -0.221f}, {-0.118f, -0.15f}, {-0.033f, -0.079f}, {0.052f, -0.008f}, {0.137f, 0.063f}};
    return {{
        {{d - 0.06106f, 0.283f, 0.024f}, {-0.142f, e, 0.25255722f}, {END_X[0][i], 0.035430998f, 0.1796392f}, true},
        {{d - 0.03053f, 0.283f, 0.024f}, {-0.071f, e, 0.29338932f}, {END_X[1][i], 0.08471607f, 0.2129098f}, false},
        {{d, 0.283f, 0.024f}, {0, e, 0.307f}, {END_X[2][i], 0.087f, 0.224f}, false},
        {{d + 0.03053f, 0.283f, 0.024f}, {0.071f, e, 0.29338932f}, {END_X[3][i], 0.059283927f, 0.2129098f}, true},
        {{d + 0.06106f, 0.283f, 0.024f}, {0.142f, e, 0.25255722f}, {END_X[4][i], 0.078568995f, 0.1796392f}, false},
    }};
}

Vec3 braid_bead_radii(int i) { return (1 - 0.42f * i / 10) * Vec3{0.058f, 0.079f, 0.056f}; }

std::uint32_t hair_highlight(std::uint32_t base) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        float channel = static_cast<float>((base >> shift) & 0xFF);
        auto lifted = static_cast<std::uint32_t>(std::min(255.0f, 1.09f * channel + 9));
        out |= lifted << shift;
    }
    return out;
}

void build_hair(MeshBuilder& builder, const Appearance& appearance, Vec3 sway, HairPass pass) {
    if (appearance.hair_style >= BALD) return;
    std::uint32_t base = appearance::HAIR_COLOURS[std::min<std::uint64_t>(appearance.hair_colour, 7)];
    Colours colours{base, hair_highlight(base)};
    if (pass == HairPass::Back) {
        build_back(builder, appearance, colours, sway);
        return;
    }
    build_fringe(builder, appearance, colours, sway);
    build_side_locks(builder, appearance, colours, sway);
}

Vec3 fit_hair(Vec3 p, const Appearance& appearance, const HeadPlacement& head) {
    Vec3 fitted = p;
    if (appearance.headwear < 4) {
        bool circlet = appearance.headwear == 3;
        float limit = circlet ? 0.247f : 0.273f;
        float height = circlet ? p.y : p.y - 0.138f * (p.z + 0.016f);
        float r = std::sqrt(p.x * p.x + p.z * p.z);
        if (r > limit) {
            float target = limit + 0.008f * (r - limit) / (r - limit + 0.024f);
            float blend = smoothstep01((height - 0.044f) / 0.061f);
            float scale = 1 + blend * (target / r - 1);
            if (scale != 1) fitted = {p.x * scale, p.y, p.z * scale};
        }
    }
    if (!(fitted.y < DRAPE_START)) return fitted;

    const Vec3 chest_centre{0, CHEST_CENTRE_HEIGHT, 0};
    Vec3 body = mesh::rotate(head.rotation, fitted) + head.position - chest_centre;
    Vec3 kept = drape(body, appearance.hair_style);
    if (kept == body) return fitted;
    return mesh::rotate(mesh::conjugate(head.rotation), kept + chest_centre - head.position);
}

void build_fitted_hair(MeshBuilder& builder, const Appearance& appearance, Vec3 sway, const HeadPlacement& head) {
    if (appearance.hair_style >= BALD) return;
    auto fit = [&](Vec3 p) { return fit_hair(p, appearance, head); };
    for (HairPass pass : {HairPass::Back, HairPass::Front}) {
        mesh::MeshMark mark = mesh::mesh_mark(builder);
        build_hair(builder, appearance, sway, pass);
        mesh::deform_since(builder, mark, fit);
    }
}

}  // namespace qlm::accessories
