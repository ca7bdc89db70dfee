// The backdrop's lighting: every light, the swaying clouds, the falls and the lake are
// worked out per pixel in the shader, each gated by a rectangle so most pixels only look
// up the picture. Embers and stars are small shapes on top.
#include "screen/background.h"

#include "screen/widgets.h"
#include "shell/draw.h"
#include "shell/window.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

// The picture's size in texels: the material's coordinates are in these units.
constexpr float PICTURE_W = 1586, PICTURE_H = 992;

// What the material changes, in picture texels: where a light's gate lets it shine, and
// each light's glow, exp(-|d / r|^2) times its brightest channel at its brightest moment.
struct Gate {
    float x0, y0, x1, y1;
};
constexpr Gate WARM_GATE{520, 0, PICTURE_W, 540};
constexpr Gate CORNER_GATE{1100, 560, PICTURE_W, PICTURE_H};
struct Glow {
    float x, y, rx, ry, peak;
    Gate gate;
};
constexpr Glow GLOWS[] = {
    {762, 268, 112, 112, 0.279f, WARM_GATE},   // lantern
    {1227, 176, 114, 114, 0.1f, WARM_GATE},    // moonlit window
    {1319, 725, 17, 32, 0.49f, CORNER_GATE},   // candles: flame, halo, table light
    {1319, 725, 72, 72, 0.23f, CORNER_GATE},   {1319, 863, 72, 16, 0.21f, CORNER_GATE},
    {1373, 684, 17, 32, 0.49f, CORNER_GATE},   {1373, 684, 72, 72, 0.23f, CORNER_GATE},
    {1373, 822, 72, 16, 0.21f, CORNER_GATE},   {1518, 801, 48, 48, 0.23f, CORNER_GATE},  // crystal
};
// Shapes that move the picture itself: the clouds, the falls, the lake.
constexpr Gate MOVING[] = {{796, 320, 1100, 445}, {1130, 509, 1260, 655}, {816, 605, 1290, 705}};

constexpr float HALF_LEVEL = 0.5f / 255;

// The bottom fade the material applies: towards this colour, up to 0.91 at the bottom edge.
constexpr float FADE_START = 0.76f, FADE_MAX = 0.91f;
constexpr int FADE_STRIPS = 16;

float fade_at(float v) {
    const float x = std::clamp((v - FADE_START) / (1 - FADE_START), 0.0f, 1.0f);
    return FADE_MAX * x * x * (3 - 2 * x);
}

// A picture-texel rectangle in window points for this crop, clipped and rounded out.
std::optional<shell::Rect> to_window(const ScreenLayout& layout, Gate g) {
    auto wx = [&](float px) { return (px / PICTURE_W - layout.crop_u) / layout.crop_width * layout.width; };
    auto wy = [&](float py) { return (py / PICTURE_H - layout.crop_v) / layout.crop_height * layout.height; };
    const float x0 = std::max(std::floor(wx(g.x0)), 0.0f), x1 = std::min(std::ceil(wx(g.x1)), layout.width);
    const float y0 = std::max(std::floor(wy(g.y0)), 0.0f), y1 = std::min(std::ceil(wy(g.y1)), layout.height);
    if (!(x0 < x1 && y0 < y1)) return std::nullopt;
    return shell::Rect{x0, y0, x1 - x0, y1 - y0};
}

// The window cut along the edges of `boxes` into rectangles that do not overlap: those
// inside a box, and the rest; so no pixel pays twice.
BackdropSplit tile(const std::vector<shell::Rect>& boxes, float width, float height) {
    std::vector<float> xs{0, width}, ys{0, height};
    for (const shell::Rect& b : boxes) {
        xs.insert(xs.end(), {b.x, b.x + b.width});
        ys.insert(ys.end(), {b.y, b.y + b.height});
    }
    std::ranges::sort(xs);
    std::ranges::sort(ys);
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    auto covered = [&](std::size_t i, float y) {
        const float x = (xs[i] + xs[i + 1]) / 2;
        return std::ranges::any_of(boxes, [&](const shell::Rect& b) {
            return x > b.x && x < b.x + b.width && y > b.y && y < b.y + b.height;
        });
    };
    BackdropSplit split;
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
        const float y = (ys[j] + ys[j + 1]) / 2;
        for (std::size_t i = 0; i + 1 < xs.size();) {
            const bool lit = covered(i, y);
            std::size_t k = i + 1;
            while (k + 1 < xs.size() && covered(k, y) == lit) ++k;
            (lit ? split.lit : split.plain).push_back({xs[i], ys[j], xs[k] - xs[i], ys[j + 1] - ys[j]});
            i = k;
        }
    }
    return split;
}

void draw_lit(const ScreenResources& resources, const ScreenLayout& layout, float seconds,
              const std::vector<shell::Rect>& boxes) {
    shell::Material& material = resources.background_material;
    shell::set_uniform(material, "Seconds", seconds);
    shell::set_uniform(material, "View", shell::Vec4{layout.crop_u, layout.crop_v, layout.crop_width, layout.crop_height});
    shell::begin_material(material);
    // The texture coordinates run over the window, as the material's View expects.
    for (const shell::Rect& b : boxes)
        shell::draw_texture(resources.background,
                            {b.x / layout.width * PICTURE_W, b.y / layout.height * PICTURE_H,
                             b.width / layout.width * PICTURE_W, b.height / layout.height * PICTURE_H},
                            b, shell::Flip::None, shell::rgb(0xFFFFFF));
    shell::end_material();
}

}  // namespace

BackdropSplit split_backdrop(const ScreenLayout& layout) {
    if (!(layout.width >= 1 && layout.height >= 1 && layout.crop_width > 0 && layout.crop_height > 0)) return {};
    std::vector<shell::Rect> boxes;
    for (const Glow& g : GLOWS) {
        const float reach = std::sqrt(std::log(g.peak / HALF_LEVEL));
        const Gate area{std::max(g.x - g.rx * reach, g.gate.x0), std::max(g.y - g.ry * reach, g.gate.y0),
                        std::min(g.x + g.rx * reach, g.gate.x1), std::min(g.y + g.ry * reach, g.gate.y1)};
        if (auto box = to_window(layout, area)) boxes.push_back(*box);
    }
    for (const Gate& m : MOVING)
        if (auto box = to_window(layout, m)) boxes.push_back(*box);
    return tile(boxes, layout.width, layout.height);
}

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

void draw_backdrop_picture(const ScreenResources& resources, const ScreenLayout& layout, float seconds,
                           BackdropLighting lighting) {
    const shell::Rect window{0, 0, layout.width, layout.height};
    if (lighting == BackdropLighting::whole_picture) {
        draw_lit(resources, layout, seconds, {window});
        return;
    }
    const BackdropSplit split = split_backdrop(layout);
    auto picture_x = [&](float x) { return (layout.crop_u + layout.crop_width * x / layout.width) * PICTURE_W; };
    auto picture_y = [&](float y) { return (layout.crop_v + layout.crop_height * y / layout.height) * PICTURE_H; };
    for (const shell::Rect& p : split.plain)
        shell::draw_texture(resources.background,
                            {picture_x(p.x), picture_y(p.y), picture_x(p.x + p.width) - picture_x(p.x),
                             picture_y(p.y + p.height) - picture_y(p.y)},
                            p, shell::Flip::None, shell::rgb(0xFFFFFF));
    const float fade_top = FADE_START * layout.height, strip = (layout.height - fade_top) / FADE_STRIPS;
    for (int i = 0; i < FADE_STRIPS; ++i) {
        const float y0 = fade_top + i * strip, y1 = y0 + strip;
        auto shade = [&](float y) { return shell::color_from_floats(0.045f, 0.024f, 0.096f, fade_at(y / layout.height)); };
        shell::draw_rect_gradient({0, y0, layout.width, strip}, shade(y0), shade(y1));
    }
    // Drawn last: the material does its own fade and covers what lies under it.
    draw_lit(resources, layout, seconds, split.lit);
}

void draw_backdrop_picture(const ScreenResources& resources, const ScreenLayout& layout, float seconds) {
    draw_backdrop_picture(resources, layout, seconds,
                          shell::renderer_kind() == shell::RendererKind::software ? BackdropLighting::light_boxes
                                                                                  : BackdropLighting::whole_picture);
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

std::vector<std::vector<shell::Rect>> lit_regions(const BackdropSplit& split) {
    const std::vector<shell::Rect>& tiles = split.lit;
    std::vector<std::size_t> root(tiles.size());
    for (std::size_t i = 0; i < root.size(); ++i) root[i] = i;
    auto find = [&](std::size_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    // Sharing an edge or a corner counts as touching.
    auto touch = [](const shell::Rect& a, const shell::Rect& b) {
        return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
    };
    for (std::size_t i = 0; i < tiles.size(); ++i)
        for (std::size_t j = i + 1; j < tiles.size(); ++j)
            if (touch(tiles[i], tiles[j])) root[find(j)] = find(i);
    std::vector<std::vector<shell::Rect>> regions;
    std::vector<std::size_t> slot(tiles.size(), tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        std::size_t& s = slot[find(i)];
        if (s == tiles.size()) {
            s = regions.size();
            regions.emplace_back();
        }
        regions[s].push_back(tiles[i]);
    }
    return regions;
}

namespace {

bool same_view(const ScreenLayout& a, const ScreenLayout& b) {
    return a.width == b.width && a.height == b.height && a.crop_u == b.crop_u && a.crop_v == b.crop_v &&
           a.crop_width == b.crop_width && a.crop_height == b.crop_height;
}

// Drawing into the kept target in window points, as into the window.
void begin_kept(KeptBackdrop& kept, const ScreenLayout& layout) {
    shell::begin_target(*kept.target);
    shell::set_camera({{layout.width / 2, layout.height / 2}, {2 / layout.width, 2 / layout.height}, {0, 0}});
}

}  // namespace

bool update_kept_backdrop(KeptBackdrop& kept, const ScreenResources& resources, const ScreenLayout& layout, float seconds) {
    if (!(layout.width >= 1 && layout.height >= 1)) return false;
    const shell::Vec2 pixels = shell::drawable_size();
    const int width = std::max(1, static_cast<int>(std::lround(pixels.x)));
    const int height = std::max(1, static_cast<int>(std::lround(pixels.y)));
    // A clock set back draws it whole, so that a frame's picture follows its moment again.
    const bool fresh = !kept.target || !kept.target->texture().valid() || kept.target->width() != width ||
                       kept.target->height() != height || !same_view(kept.layout, layout) ||
                       std::ranges::any_of(kept.lit_at, [&](float t) { return seconds < t; });
    if (fresh) {
        kept = {};
        auto target = shell::create_render_target(width, height, 1);
        if (!target) return false;
        kept.target.emplace(std::move(*target));
        kept.layout = layout;
        kept.regions = lit_regions(split_backdrop(layout));
        kept.lit_at.assign(kept.regions.size(), seconds);
        begin_kept(kept, layout);
        draw_backdrop_picture(resources, layout, seconds, BackdropLighting::light_boxes);
        shell::end_target();
    } else if (!kept.regions.empty()) {
        const auto oldest = std::ranges::min_element(kept.lit_at);
        if (seconds - *oldest >= AMBIENT_INTERVAL) {
            const std::size_t i = static_cast<std::size_t>(oldest - kept.lit_at.begin());
            begin_kept(kept, layout);
            draw_lit(resources, layout, seconds, kept.regions[i]);
            shell::end_target();
            kept.lit_at[i] = seconds;
        }
    }
    shell::set_default_camera();
    return true;
}

void show_kept_backdrop(const KeptBackdrop& kept, const ScreenLayout& layout) {
    if (!kept.target) return;
    // A plain copy: llvmpipe shades and blends every pixel of a drawn texture.
    if (shell::copy_target_to_window(*kept.target)) return;
    shell::draw_texture(kept.target->texture(), {0, 0, layout.width, layout.height}, shell::Flip::Vertical,
                        shell::rgb(0xFFFFFF));
}

bool draw_kept_backdrop(KeptBackdrop& kept, const ScreenResources& resources, const ScreenLayout& layout, float seconds) {
    if (!update_kept_backdrop(kept, resources, layout, seconds)) return false;
    show_kept_backdrop(kept, layout);
    return true;
}


}  // namespace qlm::screen
