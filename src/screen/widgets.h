// The widget kit every panel is built from. All coordinates are design units of the
// current camera's frame; nothing is cached between frames.
#pragma once

#include "common/screen_layout.h"
#include "shell/text.h"
#include "shell/types.h"

#include <string_view>

namespace qlm::screen {

enum class ButtonRole { Primary, Secondary };

// Octagon with corners cut by `r`, shaded from `top` at its upper edge to `bottom`.
void draw_cut_rect(Rect rect, float r, shell::Color top, shell::Color bottom);

// The gilded panel: shadow, gold rim, inner line, dark field, gem ornaments top and bottom.
void draw_panel_frame(Rect rect);

// A cut-corner button with its label fitted inside; wider than 230 units it gets stars.
void draw_button(const shell::Font& font, Rect rect, std::string_view label, ButtonRole role, bool hovered);

// Round button with a chevron; `direction` -1 points left, +1 right.
void draw_arrow_button(Rect rect, int direction, bool hovered);

// Four-armed gold star centred at (x, y): arms of length `size`, half-width 0.2 * size.
void draw_star(float x, float y, float size);

// The same star with an explicit half-width of its arms.
void draw_star(float x, float y, float size, float half_width);

}  // namespace qlm::screen
