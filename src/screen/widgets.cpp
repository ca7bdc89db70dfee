// The widget kit: cut-corner gradients, the gilded panel, buttons, round arrows, stars.
#include "screen/widgets.h"

#include "screen/palette.h"
#include "shell/draw.h"
#include "shell/window.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qlm::screen {

namespace {

using shell::Color;

using shell::Vec2;

// Per-channel blend of two palette colours at `t`, converted the screen's one way.
Color blend(Color top, Color bottom, float t) {
    auto channel = [t](std::uint8_t a, std::uint8_t b) { return a / 255.0f + (b / 255.0f - a / 255.0f) * t; };
    return shell::color_from_floats(channel(top.r, bottom.r), channel(top.g, bottom.g), channel(top.b, bottom.b), 1.0f);
}

void draw_ornament(float cx, float ey) {
    const Color wing = shell::rgb(0x95603A);
    shell::draw_triangle({cx - 22, ey}, {cx, ey - 5}, {cx, ey + 5}, wing);
    shell::draw_polygon({cx - 22, ey}, 4, 3, 0, GOLD);
    shell::draw_triangle({cx + 22, ey}, {cx, ey - 5}, {cx, ey + 5}, wing);
    shell::draw_polygon({cx + 22, ey}, 4, 3, 0, GOLD);
    shell::draw_polygon({cx, ey}, 4, 11, 0, shell::rgb(0x451B2D));
    shell::draw_polygon({cx, ey}, 4, 9.5f, 0, GOLD);
    shell::draw_polygon({cx, ey}, 4, 7, 0, shell::rgb(0x8E1231));
    shell::draw_polygon({cx, ey - 1.6f}, 4, 4.7f, 0, shell::rgb(0xEE3551));
    shell::draw_polygon({cx - 1, ey - 3}, 4, 1.8f, 0, shell::rgb(0xFFBF9A));
}

}  // namespace

void draw_cut_rect(Rect rect, float r, Color top, Color bottom) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const std::array<Vec2, 8> corners = {{
        {x + r, y}, {x + w - r, y}, {x + w, y + r}, {x + w, y + h - r},
        {x + w - r, y + h}, {x + r, y + h}, {x, y + h - r}, {x, y + r},
    }};
    std::array<Color, 8> colours;
    for (std::size_t i = 0; i < corners.size(); ++i)
        colours[i] = blend(top, bottom, h != 0 ? (corners[i].y - y) / h : 0.0f);
    // A window without multisampling would step every rim: the shape is drawn half a device
    // pixel in and faded to nothing over the pixel across its edge, which is the coverage a
    // straight edge has.
    const float half = shell::framebuffer_samples() == 1 ? shell::device_pixel_size() / 2 : 0;
    if (half <= 0 || w <= 4 * half || h <= 4 * half || r < half) {
        for (std::size_t i = 1; i + 1 < corners.size(); ++i)
            shell::draw_triangle(corners[0], corners[i], corners[i + 1], colours[0], colours[i], colours[i + 1]);
        return;
    }
    // Each corner moved along its two edges' outward normals (the corners run clockwise on
    // screen, y down): out by `half` or in by it.
    std::array<Vec2, 8> inner, outer;
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto normal = [&](std::size_t from, std::size_t to) {
            const float dx = corners[to].x - corners[from].x, dy = corners[to].y - corners[from].y;
            const float length = std::sqrt(dx * dx + dy * dy);
            return length > 0 ? Vec2{dy / length, -dx / length} : Vec2{0, 0};
        };
        const Vec2 a = normal((i + n - 1) % n, i), b = normal(i, (i + 1) % n);
        const float scale = half / (1 + a.x * b.x + a.y * b.y);
        const Vec2 shift{(a.x + b.x) * scale, (a.y + b.y) * scale};
        inner[i] = {corners[i].x - shift.x, corners[i].y - shift.y};
        outer[i] = {corners[i].x + shift.x, corners[i].y + shift.y};
    }
    for (std::size_t i = 1; i + 1 < n; ++i)
        shell::draw_triangle(inner[0], inner[i], inner[i + 1], colours[0], colours[i], colours[i + 1]);
    auto clear = [](Color c) { return Color{c.r, c.g, c.b, 0}; };
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        shell::draw_triangle(inner[i], inner[j], outer[j], colours[i], colours[j], clear(colours[j]));
        shell::draw_triangle(inner[i], outer[j], outer[i], colours[i], clear(colours[j]), clear(colours[i]));
    }
}

void draw_panel_frame(Rect rect) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    draw_cut_rect({x - 2, y - 2, w + 4, h + 4}, 15, shell::rgb(0x361F2B), shell::rgb(0x100B18));
    draw_cut_rect({x, y, w, h}, 14, shell::rgb(0xF7D690), shell::rgb(0x9D6939));
    draw_cut_rect({x + 2, y + 2, w - 4, h - 4}, 13, shell::rgb(0x40273A), shell::rgb(0x160D21));
    draw_cut_rect({x + 5, y + 5, w - 10, h - 10}, 11, shell::rgb(0x826043), shell::rgb(0x826043));
    draw_cut_rect({x + 6, y + 6, w - 12, h - 12}, 10.5f, shell::rgb(0x2B203A), shell::rgb(0x130E23));
    draw_ornament(x + w / 2, y);
    draw_ornament(x + w / 2, y + h);
}

void draw_button(const shell::Font& font, Rect rect, std::string_view label, ButtonRole role, bool hovered) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const bool primary = role == ButtonRole::Primary;
    draw_cut_rect({x - 1.5f, y - 1.5f, w + 3, h + 3}, 10, shell::rgb(0x45251C), shell::rgb(0x0F0912));
    draw_cut_rect({x, y, w, h}, 9, hovered ? shell::rgb(0xFFF0AD) : shell::rgb(0xE5B974), shell::rgb(0x9C6736));
    draw_cut_rect({x + 2, y + 2, w - 4, h - 4}, 8, shell::rgb(0x3A1923), shell::rgb(0x5B3434));
    const Color bevel = primary ? shell::rgb(0xF08454) : shell::rgb(0x78586D);
    draw_cut_rect({x + 3, y + 3, w - 6, h - 6}, 7, bevel, bevel);
    Color face_top, face_bottom;
    if (primary && hovered) {
        face_top = shell::rgb(0xE6503C), face_bottom = shell::rgb(0x9D1025);
    } else if (primary) {
        face_top = shell::rgb(0xC83737), face_bottom = shell::rgb(0x790E27);
    } else if (hovered) {
        face_top = shell::rgb(0x63456A), face_bottom = shell::rgb(0x321E46);
    } else {
        face_top = shell::rgb(0x42304F), face_bottom = shell::rgb(0x1C132D);
    }
    draw_cut_rect({x + 4, y + 4, w - 8, h - 8}, 6.5f, face_top, face_bottom);

    const float cy = y + h / 2;
    const bool wide = w > 230;
    if (wide) {
        draw_star(x + 23, cy, 7);
        draw_star(x + w - 23, cy, 7);
    }
    const float allowance = wide ? 74.0f : 22.0f;
    const int base = primary ? (wide ? 24 : 17) : (wide ? 17 : 16);
    const int size = base * 2;
    const shell::TextMetrics m = shell::measure_text(font, label, size, 1.0f);
    const float k = std::min((w - allowance) / std::max(m.width, 1.0f), 0.5f);
    if (!(k > 0)) return;  // a button too narrow for any label
    const float lx = x + w / 2 - m.width * k / 2;
    const float baseline = cy + (m.baseline - m.height / 2) * k;
    const Color colour = primary || hovered ? CREAM : GOLD;
    shell::draw_text(font, label, {lx, baseline + 1.5f}, size, k, INK);
    shell::draw_text(font, label, {lx, baseline}, size, k, colour);
}

void draw_arrow_button(Rect rect, int direction, bool hovered) {
    const Vec2 c{rect.x + rect.width / 2, rect.y + rect.height / 2};
    const float radius = 0.43f * rect.height;
    const float d = static_cast<float>(direction);
    shell::draw_circle(c, radius, hovered ? shell::rgb(0xFFDC8A) : shell::rgb(0xB58A58));
    shell::draw_circle(c, radius - 1.3f, hovered ? shell::rgb(0x573455) : shell::rgb(0x1D142D));
    const Color chevron = hovered ? CREAM : GOLD;
    shell::draw_line({c.x - 2 * d, c.y - 4}, {c.x + 2 * d, c.y}, 1.8f, chevron);
    shell::draw_line({c.x - 2 * d, c.y + 4}, {c.x + 2 * d, c.y}, 1.8f, chevron);
}

void draw_star(float x, float y, float size) { draw_star(x, y, size, 0.2f * size); }

void draw_star(float x, float y, float size, float half_width) {
    const float hw = half_width;
    shell::draw_triangle({x, y - hw}, {x, y + hw}, {x + size, y}, GOLD);
    shell::draw_triangle({x - hw, y}, {x + hw, y}, {x, y + size}, GOLD);
    shell::draw_triangle({x, y - hw}, {x, y + hw}, {x - size, y}, GOLD);
    shell::draw_triangle({x - hw, y}, {x + hw, y}, {x, y - size}, GOLD);
}

}  // namespace qlm::screen
