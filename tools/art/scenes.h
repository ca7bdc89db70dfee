// The three pieces of artwork the launcher embeds, each a shading function or a painter.
#pragma once

#include "paint.h"

#include <optional>
#include <string>

namespace art {

// One sample of the 1586 x 992 backdrop at picture pixel (x, y).
void shade_background(float x, float y, float out[4]);

// The 1100 x 440 word-mark "Quellmoor" drawn with the serif at `font_path`.
std::optional<Canvas> paint_logo(const std::string& font_path);

// The window icon at 256 x 256; scaled down to 64, 32 and 16 by the caller.
std::optional<Canvas> paint_icon(const std::string& font_path);

}  // namespace art
