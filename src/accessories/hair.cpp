// The six hair styles and the fitting function. Locks are lobes rooted on the hair cap;
// their exact control points are ours, tuned by eye on the contact sheet
// (tools/charactersheet) from every facing.
#include "accessories/hair.h"

#include "mesh/smooth/deform.h"
#include "mesh/smooth/smooth_primitives.h"

#include <algorithm>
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
constexpr std::uint64_t LONG_HAIR = 1, BRAID = 2, BEADED = 3, RAISED_FRINGE = 4;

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
            add_ellipsoid(builder, {x, y, 0.03f}, {0.047f, 0.043f, 0.093f}, i % 2 == 0 ? colours.base : colours.highlight);
        }
    }

    const Vec3 centre{0, 0, -0.04f};
    for (int i = -5; i <= 5; ++i) {
        float angle = 0.299f * i;
        Vec3 out{std::sin(angle), 0, -std::cos(angle)};
        Vec3 across{std::cos(angle), 0, std::sin(angle)};
        float wave = 0.021f * std::cos(3 * angle);
        std::uint32_t colour = i % 3 == 0 ? colours.highlight : colours.base;
        float lateral = std::abs(std::sin(angle));
        Vec3 p0, p1, p2;
        if (style == LONG_HAIR) {
            // Longest at the sides, where the hair falls over the shoulders.
            float drop = 0.51f + 0.18f * lateral;
            p0 = centre + 0.2f * out + Vec3{0, 0.1f + wave, 0};
            p1 = centre + 0.262f * out + Vec3{0, -0.08f + wave, 0};
            p2 = centre + 0.25f * out + Vec3{0, 0.1f - drop + wave, 0} + 0.067f * sway;
        } else {
            // Short locks flip out a little at the nape.
            p0 = centre + 0.205f * out + Vec3{0, 0.02f + wave, 0};
            p1 = centre + 0.255f * out + Vec3{0, -0.075f + wave, 0};
            p2 = centre + 0.262f * out + Vec3{0, 0.02f - 0.012f - 0.1f + wave, 0} + 0.067f * sway;
        }
        add_lobe(builder, p0, p1, p2, 0.064f * across, 0.036f * out, colour);
        if (style == BEADED) {
            for (int k = 0; k < 2; ++k) {
                Vec3 at = curve_point(p0, p1, p2, 0.55f + 0.25f * k) + 0.012f * out;
                add_ellipsoid(builder, at, {0.028f, 0.03f, 0.087f * 0.4f}, k == 0 ? colours.base : colours.highlight);
            }
        }
    }
}

void build_fringe(MeshBuilder& builder, const Appearance& appearance, Colours colours, Vec3 sway) {
    int i = appearance.hair_style == RAISED_FRINGE ? 1 : 0;
    float d = i ? 0.081f : 0.055f;
    float e = i ? 0.238f : 0.171f;
    struct Lock {
        float p0x;
        Vec3 p1;
        float p2x[2];
        float p2y, p2z;
        bool highlight;
    };
    const Lock locks[] = {
        {d - 0.06106f, {-0.142f, e, 0.25255722f}, {-0.203f, -0.221f}, 0.035430998f, 0.1796392f, true},
        {d - 0.03053f, {-0.071f, e, 0.29338932f}, {-0.118f, -0.15f}, 0.08471607f, 0.2129098f, false},
        {d, {0, e, 0.307f}, {-0.033f, -0.079f}, 0.087f, 0.224f, false},
        {d + 0.03053f, {0.071f, e, 0.29338932f}, {0.052f, -0.008f}, 0.059283927f, 0.2129098f, true},
        {d + 0.06106f, {0.142f, e, 0.25255722f}, {0.137f, 0.063f}, 0.078568995f, 0.1796392f, false},
    };
    for (const Lock& lock : locks) {
        Vec3 p2 = Vec3{lock.p2x[i], lock.p2y, lock.p2z} + 0.067f * sway;
        add_lobe(builder, {lock.p0x, 0.283f, 0.024f}, lock.p1, p2, {0.071f, 0, 0}, {0, 0, 0.038f},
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
            Vec3 at{0.2f * s, -0.09f, 0.06f};
            for (int i = 0; i < 9; ++i) {
                float f = 1 - 0.42f * i / 10;
                Vec3 radii{0.058f * f, 0.079f * f, 0.056f * f};
                float swing = (i % 2 == 0 ? 1.0f : -1.0f) * 0.014f * s;
                Vec3 centre = at + Vec3{swing, -radii.y * 0.6f, 0} + (i / 8.0f) * 0.067f * sway;
                add_ellipsoid(builder, centre, radii, i % 2 == 0 ? colours.base : colours.highlight);
                at = centre + Vec3{0, -radii.y * 0.75f, 0.011f};
            }
            Vec3 tie_end = at + Vec3{0, -0.03f, 0.004f};
            add_capsule(builder, at, tie_end, 0.046f * 0.62f, 0.042f * 0.62f, TIE_GOLD);
            add_lobe(builder, tie_end, tie_end + Vec3{0.01f * s, -0.06f, 0.01f},
                     tie_end + Vec3{0.004f * s, -0.11f, 0.004f} + 0.067f * sway, {0.032f, 0, 0}, {0, 0, 0.032f},
                     colours.base);
        }
    }
}

// The body around the neck and shoulders, in the chest frame: an elliptic column whose top
// is a low dome over the mantle, and the neck; hair is kept just outside both.
constexpr float BODY_HALF_WIDTH = 0.42f;
constexpr float BODY_HALF_DEPTH = 0.255f;
constexpr float BODY_DEPTH_CENTRE = -0.01f;
constexpr float SHOULDER_RIM = 0.44f;
constexpr float SHOULDER_DOME = 0.19f;
constexpr float NECK_RADIUS = 0.11f;
constexpr float DRAPE_START = -0.06f;

// Soft lower limit: x above `limit + width` is kept, below it eases onto `limit`.
float soft_floor(float x, float limit, float width) {
    float t = (x - limit) / width;
    if (t >= 1) return x;
    float k = std::max(t + 1, 0.0f);
    return limit + width * k * k / 4;
}

Vec3 keep_outside_body(Vec3 q) {
    float u = q.x / BODY_HALF_WIDTH;
    float w = (q.z - BODY_DEPTH_CENTRE) / BODY_HALF_DEPTH;
    float v = std::max(0.0f, q.y - SHOULDER_RIM) / SHOULDER_DOME;
    float rho = std::sqrt(u * u + w * w + v * v);
    float kept = soft_floor(rho, 1.03f, 0.12f);
    if (kept != rho) {
        if (rho < 1e-4f) {
            q.y = SHOULDER_RIM + SHOULDER_DOME * kept;
        } else {
            float k = kept / rho;
            q.x = BODY_HALF_WIDTH * u * k;
            q.z = BODY_DEPTH_CENTRE + BODY_HALF_DEPTH * w * k;
            if (q.y > SHOULDER_RIM) q.y = SHOULDER_RIM + SHOULDER_DOME * v * k;
        }
    }
    float r = std::sqrt(q.x * q.x + q.z * q.z);
    float pushed = soft_floor(r, NECK_RADIUS, 0.03f);
    if (pushed != r && r > 1e-5f) {
        q.x *= pushed / r;
        q.z *= pushed / r;
    }
    return q;
}

}  // namespace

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

    Vec3 body = mesh::rotate(head.rotation, fitted) + head.position;
    Vec3 kept = keep_outside_body(body);
    if (kept == body) return fitted;
    // Ease in below the ears so the hair does not kink where the drape begins.
    float weight = smoothstep01((DRAPE_START - fitted.y) / 0.08f);
    Vec3 moved = body + weight * (kept - body);
    return mesh::rotate(mesh::conjugate(head.rotation), moved - head.position);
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
