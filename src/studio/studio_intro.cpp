#include "studio/studio_intro.h"

#include "shell/draw.h"
#include "shell/window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qlm::studio {

// "EMBER", the studio's name, in blocks of 5 x 8.
const std::array<LetterBitmap, 5> WORD_MARK{{
    {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000, 0b11111},  // E
    {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001, 0b10001},  // M
    {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b10001, 0b11110},  // B
    {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000, 0b11111},  // E
    {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001, 0b10001},  // R
}};

namespace {

constexpr float LETTER_STAGGER = 0.082f;
constexpr float LETTER_SPEED = 2.8f;
constexpr int ARC_SEGMENTS = 80;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

std::uint8_t alpha_byte(float alpha) { return shell::color_from_floats(0, 0, 0, alpha).a; }

// Scale of the design space in a w x h window; a quotient that is not a number gives way to the other.
float design_scale(float w, float h) {
    float sx = w / 1000.0f;
    float sy = h / 600.0f;
    if (std::isnan(sx)) return sy;
    if (std::isnan(sy)) return sx;
    return std::min(sx, sy);
}

void draw_star(shell::Vec2 c, float z) {
    float half = 0.2f * z;
    shell::draw_triangle({c.x, c.y - half}, {c.x + z, c.y}, {c.x, c.y + half}, GOLD);  // right
    shell::draw_triangle({c.x - half, c.y}, {c.x + half, c.y}, {c.x, c.y + z}, GOLD);  // down
    shell::draw_triangle({c.x, c.y - half}, {c.x, c.y + half}, {c.x - z, c.y}, GOLD);  // left
    shell::draw_triangle({c.x - half, c.y}, {c.x, c.y - z}, {c.x + half, c.y}, GOLD);  // up
}

}  // namespace

std::vector<Block> word_mark_blocks(float t) {
    std::vector<Block> blocks;
    for (int i = 0; i < 5; ++i) {
        float g = clamp01((t - LETTER_STAGGER * static_cast<float>(i)) * LETTER_SPEED);
        float rest = 1.0f - g;
        float d = 38.0f * rest * rest * rest + 4.0f * std::sin(-std::numbers::pi_v<float> * g);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 5; ++c) {
                if (!(WORD_MARK[i][r] & (0b10000 >> c))) continue;
                float x = 268.0f + 16.0f * static_cast<float>(6 * i + c);
                float y = 218.0f + 17.0f * static_cast<float>(r) + d;
                blocks.push_back({{x, y, 16.25f, 17.25f}, g});
            }
        }
    }
    return blocks;
}

float arc_progress(float t) { return clamp01((t - 0.26f) * 1.4f); }

shell::Vec2 arc_point(float p) {
    float p2 = p * p;
    return {226.0f + 525.0f * p, 367.0f + 24.0f * std::sin(3.14f * p) - 171.0f * p2 * p2 * p2};
}

float star_size(float t) { return arc_progress(t) * (26.0f + 3.0f * std::sin(7.0f * t)); }

float fade_alpha(float t) { return clamp01((t - 1.75f) / 0.35f); }

void draw_intro_frame(float t) {
    shell::clear(BACKGROUND);
    shell::Vec2 window = shell::window_size();
    float s = design_scale(window.x, window.y);
    shell::Camera2D camera;
    camera.target = {500, 300};
    camera.zoom = {window.x > 0 ? 2 * s / window.x : 0, window.y > 0 ? 2 * s / window.y : 0};
    shell::set_camera(camera);

    for (const Block& block : word_mark_blocks(t)) {
        std::uint8_t a = alpha_byte(block.alpha);
        if (a == 0) continue;
        shell::draw_rect(block.rect, shell::Color{255, 243, 212, a});
    }

    float a = arc_progress(t);
    if (a > 0) {
        for (int k = 0; k < ARC_SEGMENTS; ++k) {
            float u = static_cast<float>(k) / ARC_SEGMENTS;
            shell::draw_line(arc_point(a * u), arc_point(a * (u + 0.0125f)), 1.0f + 4.0f * std::sin(u), GOLD);
        }
        draw_star(arc_point(a), star_size(t));
    }

    shell::set_default_camera();
    std::uint8_t fade = alpha_byte(fade_alpha(t));
    if (fade > 0) {
        shell::Color colour = shell::color_from_floats(0.031f, 0.106f, 0.165f);
        colour.a = fade;
        shell::draw_rect({0, 0, window.x, window.y}, colour);
    }
}

bool intro_finished(double elapsed, const shell::FrameInput& input) {
    return elapsed >= static_cast<double>(INTRO_SECONDS) || input.primary_pressed || input.any_key;
}

bool IntroPlayer::play_frame(double now, const shell::FrameInput& input) {
    double elapsed = now - start_;
    if (intro_finished(elapsed, input)) return false;
    draw_intro_frame(static_cast<float>(elapsed));
    return true;
}

std::expected<void, Message> save_studio_preview(const std::filesystem::path& path) {
    draw_intro_frame(PREVIEW_SECONDS);
    return shell::capture_frame(path);
}

}  // namespace qlm::studio
