#include "common/screen_layout.h"

#include <algorithm>
#include <cmath>

namespace qlm {

namespace {

constexpr float BACKGROUND_ASPECT = 1.5987903f;  // 1586 / 992

float smaller_ignoring_nan(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

Anchor anchor_at(float x, float y, float s) { return Anchor{std::round(x), std::round(y), s}; }

}  // namespace

ScreenLayout compute_screen_layout(float w, float h) {
    float s = smaller_ignoring_nan(w / 1000.0f, h / 600.0f);
    // NaN compares false, so a NaN from both sides still ends at the floor.
    if (!(s >= 0.01f)) s = 0.01f;

    ScreenLayout layout;
    float a = (w / std::max(h, 1.0f)) / BACKGROUND_ASPECT;
    float across = std::min(a, 1.0f);
    float down = std::min(1.0f / a, 1.0f);
    layout.crop_u = (1 - across) * 0.613f;
    layout.crop_v = (1 - down) * 0.71f;
    layout.crop_width = across;
    layout.crop_height = down;
    layout.width = w;
    layout.height = h;
    layout.centre = anchor_at(w / 2 - 500 * s, h / 2 - 300 * s, s);
    layout.panel = anchor_at(0.2f * w - 200 * s, 0.48f * h - 288 * s, s);
    layout.figure = anchor_at(0.613f * w, 0.79f * h, s);
    layout.corner = anchor_at(w - 1000 * s, h - 600 * s, s);
    return layout;
}

DesignPoint to_design(const Anchor& anchor, float px, float py) {
    return {(px - anchor.x) / anchor.s, (py - anchor.y) / anchor.s};
}

}  // namespace qlm
