// Small painting kit for the artwork generator: colours, noise, soft shapes and a canvas
// that is filled in parallel rows. Everything is deterministic so the assets rebuild
// byte for byte.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }
inline Rgb hex(std::uint32_t v) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float smoothstep(float a, float b, float x) {
    float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float fract(float v) { return v - std::floor(v); }

// Coverage of a shape whose signed distance is `d` (negative inside), anti-aliased over
// about one output pixel of width `aa`.
inline float cover(float d, float aa = 0.7f) { return clamp01(0.5f - d / aa); }

// Integer hash to [0, 1).
inline float hash2(int x, int y, int seed = 0) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777216.0f;
}

// Smooth value noise in [0, 1).
inline float noise(float x, float y, int seed = 0) {
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    float a = hash2(ix, iy, seed), b = hash2(ix + 1, iy, seed);
    float c = hash2(ix, iy + 1, seed), d = hash2(ix + 1, iy + 1, seed);
    return lerp(lerp(a, b, ux), lerp(c, d, ux), uy);
}

// Fractal sum of `octaves` noise layers, in [0, 1).
inline float fbm(float x, float y, int octaves, int seed = 0) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * noise(x, y, seed + i * 17);
        norm += amp;
        x = x * 2.03f + 11.7f;
        y = y * 2.03f - 5.3f;
        amp *= 0.5f;
    }
    return sum / norm;
}

inline float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distance to an axis-aligned box centred at (cx, cy) with half sizes (hx, hy).
inline float box(float x, float y, float cx, float cy, float hx, float hy) {
    float dx = std::abs(x - cx) - hx, dy = std::abs(y - cy) - hy;
    return length(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
}

// Signed distance to a segment (ax, ay)-(bx, by) of half thickness r.
inline float segment(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
    float h = clamp01((px * vx + py * vy) / (vx * vx + vy * vy));
    return length(px - vx * h, py - vy * h) - r;
}

// Soft round light: 1 at the centre, falling like a Gaussian with radii (rx, ry).
inline float glow(float x, float y, float cx, float cy, float rx, float ry) {
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return std::exp(-(dx * dx + dy * dy));
}

// A float RGBA picture, painted row by row on all cores.
struct Canvas {
    int width = 0, height = 0;
    std::vector<float> pixels;  // RGBA, row-major

    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0.0f) {}

    // Sets every pixel to the average of `samples` x `samples` evaluations of `shade`.
    void paint(int samples, const std::function<void(float x, float y, float out[4])>& shade);

    // Writes the picture as 8-bit PNG with or without its alpha channel.
    bool save_png(const std::string& path, bool with_alpha) const;

    // A box-filtered copy at `w` x `h` (for icons rendered large).
    Canvas downsample(int w, int h) const;
};

}  // namespace art
