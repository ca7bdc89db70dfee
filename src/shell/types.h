// Plain value types of the window and drawing shell: colours, points, rectangles, pictures.
// Nothing here touches the window, so callers' logic can use them in tests without one.
#pragma once

#include <cstdint>
#include <vector>

namespace qlm::shell {

// An 8-bit straight-alpha colour.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// Colour from a packed 0xRRGGBB value, opaque unless `alpha` says otherwise.
constexpr Color rgb(std::uint32_t packed, std::uint8_t alpha = 255) {
    return {static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
            static_cast<std::uint8_t>(packed), alpha};
}

// Colour from float channels: x255, clamped to 0..255, truncated.
Color color_from_floats(float r, float g, float b, float a = 1.0f);

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// A 4 x 4 matrix in column-major order, as GLSL reads it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Axis-aligned rectangle: top-left corner and size, in the current drawing units.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

// A decoded picture: rows top to bottom, 4 bytes (R, G, B, A) per pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at (x, y); (0, 0) is the top-left corner.
    Color pixel(int x, int y) const;
};

}  // namespace qlm::shell
