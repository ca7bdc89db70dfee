// Four-band face lighting and the faceted primitives built on add_quad.
#include "mesh/flat_primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qlm::mesh {

namespace {

// The flat light; the smooth shading has a light of its own.
constexpr Vec3 FLAT_LIGHT{-0.55f, 0.77f, 0.32f};

}  // namespace

Rgba flat_shade(const MeshBuilder& builder, Vec3 normal, std::uint32_t rgb) {
    const float m = dot(rotate(builder.rotation, normalize(normal)), FLAT_LIGHT);
    Rgba c = unpack_rgb(rgb);
    if (m > 0.64f) return {std::min(c.r * 1.1f, 1.0f), std::min(c.g * 1.1f, 1.0f), std::min(c.b * 1.1f, 1.0f), 1};
    if (m > 0.12f) return c;
    if (m > -0.27f) return {c.r * 0.83f, c.g * 0.89f, c.b * 0.99f, 1};
    // Shadow, also for NaN: slightly blue so that dark faces do not go dead grey.
    return {c.r * 0.68f + 0.02f, c.g * 0.75f + 0.03f, c.b * 0.88f + 0.065f, 1};
}

void add_taper(MeshBuilder& builder, Vec3 p0, Vec3 p1, float r0, float r1, int segments,
               std::uint32_t rgb) {
    if (segments <= 0) return;
    const Vec3 d = normalize(p1 - p0);
    const Vec3 h = std::abs(d.z) < 0.95f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    const Vec3 e1 = normalize(cross(d, h));
    const Vec3 e2 = cross(d, e1);
    const float step = 2 * std::numbers::pi_v<float> / static_cast<float>(segments);
    const auto radial = [&](int i) {
        const float a = (static_cast<float>(i) + 0.5f) * step;
        return std::cos(a) * e1 + std::sin(a) * e2;
    };
    const Rgba top = flat_shade(builder, d, rgb);
    const Rgba bottom = flat_shade(builder, -d, rgb);
    // Neighbouring facets and their caps share corners: each corner is placed once.
    const Placement place(builder);
    const Vec3 base = place(p0), apex = place(p1);
    Vec3 u0 = radial(0);
    Vec3 low0 = place(p0 + r0 * u0), high0 = place(p1 + r1 * u0);
    for (int i = 0; i < segments; ++i) {
        const Vec3 u1 = radial(i + 1);
        const Vec3 low1 = place(p0 + r0 * u1), high1 = place(p1 + r1 * u1);
        add_placed_quad(builder, {low0, high0, high1, low1}, flat_shade(builder, u0 + u1, rgb));
        if (r1 > 0) add_placed_quad(builder, {apex, high0, high1, apex}, top);
        if (r0 > 0) add_placed_quad(builder, {base, low0, low1, base}, bottom);
        u0 = u1;
        low0 = low1;
        high0 = high1;
    }
}

void add_gem(MeshBuilder& builder, Vec3 centre, float r, std::uint32_t rgb) {
    const Vec3 half{0, 1.43f * r, 0};
    add_taper(builder, centre - half, centre, 0, r, 5, rgb);
    add_taper(builder, centre, centre + half, r, 0, 5, rgb);
}

}  // namespace qlm::mesh
