// The backdrop's lighting: every light, the swaying clouds, the falls and the lake are
// worked out per pixel in the shader, each gated by a rectangle so most pixels only look
// up the picture. Embers and stars are small shapes on top.
#include "screen/background.h"

#include "screen/widgets.h"
#include "shell/draw.h"

#include <cmath>

namespace qlm::screen {

namespace {

constexpr std::string_view VERTEX = R"(#version 100
attribute vec3 position;
attribute vec2 texcoord;
uniform mat4 Projection;
uniform mat4 Model;
varying vec2 uv;
void main() {
    uv = texcoord;
    gl_Position = Projection * Model * vec4(position, 1.0);
}
)";

constexpr std::string_view FRAGMENT = R"(#version 100
precision highp float;
varying vec2 uv;
uniform sampler2D Texture;
uniform float Seconds;
uniform vec4 View;

float pool(vec2 d, vec2 r) {
    vec2 q = d / r;
    return exp(-dot(q, q));
}

float band(float x, float a, float b, float f) {
    return smoothstep(a, a + f, x) * (1.0 - smoothstep(b - f, b, x));
}

float candle(vec2 p, vec2 wick, float t) {
    float flicker = 0.72 + 0.14 * sin(5.3 * t + sin(t)) + 0.08 * sin(13.7 * t) + 0.06 * sin(8.4 * t);
    return flicker * (0.49 * pool(p - wick, vec2(17.0, 32.0))
                    + 0.23 * pool(p - wick, vec2(72.0, 72.0))
                    + 0.21 * pool(p - wick - vec2(0.0, 138.0), vec2(72.0, 16.0)));
}

void main() {
    vec2 coord = View.xy + View.zw * uv;
    vec2 p = coord * vec2(1586.0, 992.0);
    float t = Seconds;
    vec3 paint = texture2D(Texture, coord).rgb;
    vec3 honey = vec3(1.0, 0.57, 0.13);

    if (p.x > 796.0 && p.x < 1100.0 && p.y > 320.0 && p.y < 445.0) {
        float mask = band(p.x, 796.0, 1100.0, 55.0) * band(p.y, 320.0, 445.0, 19.0);
        float shift = 20.0 * sin(0.083 * t);
        paint = mix(paint, texture2D(Texture, coord - vec2(shift / 1586.0, 0.0)).rgb, mask);
    }

    if (p.x > 520.0 && p.y < 540.0) {
        float lantern = 0.19 + 0.055 * sin(2.4 * t) + 0.034 * sin(6.7 * t + sin(2.1 * t));
        paint += honey * lantern * pool(p - vec2(762.0, 268.0), vec2(112.0, 112.0));
        paint += vec3(0.1, 0.08, 0.04) * (0.8 + 0.2 * sin(t)) * pool(p - vec2(1227.0, 176.0), vec2(114.0, 114.0));
    }

    if (p.x > 1100.0 && p.y > 560.0) {
        paint += honey * candle(p, vec2(1319.0, 725.0), t);
        paint += honey * candle(p, vec2(1373.0, 684.0), t + 3.7);
        paint += vec3(0.04, 0.21, 0.23) * (0.8 + 0.2 * sin(1.67 * t)) * pool(p - vec2(1518.0, 801.0), vec2(48.0, 48.0));
    }

    if (p.x > 1130.0 && p.x < 1260.0 && p.y > 509.0 && p.y < 655.0) {
        float drop = p.y - 509.0;
        float x = p.x - (1200.0 + 11.0 * exp(-0.094 * drop) - 0.086 * drop);
        float curtain = band(x, -13.0, 14.0, 5.0) * band(drop, 0.0, 115.0, 8.0);
        float travel = sqrt(drop + 4.0) - 2.1 * t;
        float foam = sin(4.5 * travel + 0.52 * x) + sin(2.1 * travel - 0.61 * x);
        float spray = pool(p - vec2(1189.0, 619.0), vec2(23.0, 7.0));
        paint += vec3(0.86, 0.98, 1.0) * (curtain * (0.042 * foam + 0.02) + spray * (0.06 + 0.04 * sin(0.27 * x + 2.8 * t)));
    }

    if (p.y > 605.0 && p.y < 705.0 && p.x > 816.0 && p.x < 1290.0) {
        float farBank = 606.0 + 21.0 * smoothstep(882.0, 1140.0, p.x);
        float shore = 704.0 - 51.0 * smoothstep(1100.0, 1220.0, p.x);
        float lake = band(p.y, farBank, shore, 6.0) * band(p.x, 822.0, 1244.0, 56.0);
        float wave = sin(0.74 * p.y + 0.045 * p.x - t) + sin(1.16 * p.y - 0.067 * p.x + 1.5 * t)
                   + sin(0.117 * p.x + 0.28 * p.y + 0.7 * t);
        paint += vec3(0.76, 0.88, 1.0) * lake * (0.016 * wave + 0.14 * smoothstep(1.83, 3.0, wave));
    }

    paint = mix(paint, vec3(0.045, 0.024, 0.096), 0.91 * smoothstep(0.76, 1.0, uv.y));
    gl_FragColor = vec4(paint, 1.0);
}
)";

struct StarAnchor {
    float u, v, phase;
};
constexpr StarAnchor STARS[5] = {
    {0.694f, 0.075f, 0.0f}, {0.647f, 0.165f, 3.6f}, {0.569f, 0.248f, 7.2f}, {0.72f, 0.282f, 10.8f}, {0.939f, 0.288f, 14.4f},
};

float fract(float z) { return z - std::floor(z); }

void draw_embers(const ScreenLayout& layout, float t) {
    const float w = layout.width, h = layout.height, s = layout.panel.s;
    for (int i = 0; i < 30; ++i) {
        const float fi = static_cast<float>(i);
        const float life = 0.618f * fi + (0.041f + 0.014f * std::cos(fi)) * t;
        const float f = life - std::floor(life);
        const float x = (0.405f + 0.57f * fract(0.379f * fi)) * w + 9 * s * std::sin(fi + 0.72f * t);
        const float y = (0.91f - f * (0.27f + 0.19f * std::sin(fi))) * h;
        const float m = std::sin(3.14159265f * f);
        const float o = (0.67f + 0.33f * std::cos(fi + 1.4f * t)) * m;
        shell::draw_circle({x, y}, 4 * s, shell::color_from_floats(1.0f, 0.6f, 0.16f, 0.13f * o));
        shell::draw_circle({x, y}, 1.4f * s, shell::color_from_floats(1.0f, 0.91f, 0.59f, o));
    }
}

}  // namespace

std::string_view background_vertex_source() { return VERTEX; }
std::string_view background_fragment_source() { return FRAGMENT; }

std::expected<shell::Material, Message> load_background_material(std::string_view vertex, std::string_view fragment) {
    auto material = shell::load_material(vertex, fragment);
    if (!material) return std::unexpected("observatory lighting: " + material.error());
    return std::move(*material);
}

shell::Vec2 background_star_position(const ScreenLayout& layout, int i) {
    const StarAnchor& a = STARS[i];
    return {(a.u - layout.crop_u) / layout.crop_width * layout.width,
            (a.v - layout.crop_v) / layout.crop_height * layout.height};
}

void draw_backdrop_picture(const ScreenResources& resources, const ScreenLayout& layout, float seconds) {
    shell::Material& material = resources.background_material;
    shell::set_uniform(material, "Seconds", seconds);
    shell::set_uniform(material, "View", shell::Vec4{layout.crop_u, layout.crop_v, layout.crop_width, layout.crop_height});
    shell::begin_material(material);
    shell::draw_texture(resources.background, shell::Rect{0, 0, layout.width, layout.height}, shell::Flip::None,
                        shell::rgb(0xFFFFFF));
    shell::end_material();
}

void draw_embers_and_stars(const ScreenLayout& layout, float seconds) {
    draw_embers(layout, seconds);
    const float s = layout.panel.s;
    for (int i = 0; i < 5; ++i) {
        const shell::Vec2 p = background_star_position(layout, i);
        draw_star(p.x, p.y, (2 * std::sin(1.54f * seconds + STARS[i].phase) + 2.7f) * s);
    }
}

void draw_background(const ScreenResources& resources, const ScreenLayout& layout, float seconds) {
    draw_backdrop_picture(resources, layout, seconds);
    draw_embers_and_stars(layout, seconds);
}

}  // namespace qlm::screen
