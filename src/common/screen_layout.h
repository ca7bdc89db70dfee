// Where the screen's four design frames sit in a window of a given size, and the part of
// the background picture that fills it. Computed every frame from the window size; the
// frame loop tests clicks and the screen draws against the same numbers.
#pragma once

namespace qlm {

// A design frame: design point (x, y) lies at window pixel (origin + s * (x, y)).
struct Anchor {
    float x = 0;
    float y = 0;
    float s = 1;
};

// A point in one frame's design units.
struct DesignPoint {
    float x = 0;
    float y = 0;
};

// A rectangle in one frame's design units: top-left corner and size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    // True when p lies inside, edges included: a click on a button's rim counts.
    constexpr bool contains(DesignPoint p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    // The same rectangle grown by `d` on every side.
    constexpr Rect grown(float d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
    constexpr DesignPoint centre() const { return {x + width / 2, y + height / 2}; }

    bool operator==(const Rect&) const = default;
};

struct ScreenLayout {
    float crop_u = 0, crop_v = 0, crop_width = 1, crop_height = 1;  // fractions of the picture
    float width = 0, height = 0;                                    // window size in points
    Anchor centre;  // 1000 x 600 design frame centred in the window
    Anchor panel;   // the left panel: design (200, 288) at 20 % across, 48 % down
    Anchor figure;  // the character preview's foot point
    Anchor corner;  // 1000 x 600 design frame flush with the bottom-right corner
};

// Layout for a window of w x h points.
ScreenLayout compute_screen_layout(float w, float h);

// The pixel (px, py) in `anchor`'s design units.
DesignPoint to_design(const Anchor& anchor, float px, float py);

}  // namespace qlm
