// Small vector and quaternion algebra of the character model (model units, radians).
// Header only; nothing here allocates or knows about drawing.
#pragma once

#include <cmath>

namespace qlm::mesh {

// A point or direction in model space (+Y up, the figure faces +Z).
struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

// A rotation as a unit quaternion (x, y, z vector part, w scalar part).
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    friend constexpr bool operator==(const Quat&, const Quat&) = default;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(float s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
constexpr Vec3 operator*(Vec3 a, float s) { return s * a; }

// Dot product.
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Cross product a × b.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Euclidean length.
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }

// `a` scaled to unit length, or (0, 0, 0) when its length is zero or not finite.
inline Vec3 normalize(Vec3 a) {
    float len = length(a);
    if (!(len > 0) || !std::isfinite(len)) return {};
    return (1 / len) * a;
}

// Quaternion product: `a * b` applies b first, then a.
constexpr Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The inverse rotation of a unit quaternion.
constexpr Quat conjugate(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }

// v rotated by q: 2(q·v)q + (w² − |q|²)v + 2w(q × v), q the vector part.
constexpr Vec3 rotate(Quat q, Vec3 v) {
    Vec3 u{q.x, q.y, q.z};
    return 2 * dot(u, v) * u + (q.w * q.w - dot(u, u)) * v + 2 * q.w * cross(u, v);
}

// Rotation by `angle` about the unit vector `axis`.
inline Quat axis_angle(Vec3 axis, float angle) {
    float s = std::sin(angle / 2);
    return {s * axis.x, s * axis.y, s * axis.z, std::cos(angle / 2)};
}

// Rotation taking the unit vector `from` onto the unit vector `to` along the shorter arc:
// identity when they agree (dot > 0.99999976), a half-turn about +z when they are opposite
// (dot < -0.99999976), identity also when `to` is zero.
inline Quat shortest_arc(Vec3 from, Vec3 to) {
    float c = dot(from, to);
    if (c > 0.99999976f) return {};
    if (c < -0.99999976f) return {0, 0, 1, 0};
    Vec3 axis = cross(from, to);
    Quat q{axis.x, axis.y, axis.z, 1 + c};
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(len > 0) || !std::isfinite(len)) return {};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

}  // namespace qlm::mesh
