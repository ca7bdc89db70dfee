// The screen's two ways of drawing text (crisp labels snapped to device pixels, fitted
// titles scaled to a width with a shadow) and the paragraph helpers built on them.
#pragma once

#include "shell/text.h"
#include "shell/types.h"

#include <string_view>

namespace qlm::screen {

enum class TextAnchor { Left, Centre };

// Width of `text` with `font` at integer size `size` and scale 1.
float text_width(const shell::Font& font, std::string_view text, int size);

// A label `size` units tall at (x, baseline y), rasterised near device resolution.
void draw_crisp_text(std::string_view text, const shell::Font& font, float x, float y, float size, shell::Color color);

// A title measured at `base_size`, scaled to fit `limit` (at most half size), its box
// centred on line `y`, starting at `anchor_x` or centred on it; ink shadow 1.5 units below.
void draw_fitted_text(std::string_view text, const shell::Font& font, float base_size, float limit, TextAnchor anchor,
                      float anchor_x, float y, shell::Color color);

// Lilac paragraph of at most three lines in `font` from baseline y; returns y after it.
float draw_wrapped_text(const shell::Font& font, std::string_view text, float x, float y, float limit);

// The salmon message line at x = 56 of the panel frame, baseline y, 13 to 10 units tall.
void draw_message_line(const shell::Font& font, std::string_view text, float y);

}  // namespace qlm::screen
