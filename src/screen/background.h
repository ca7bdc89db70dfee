// The living backdrop: the painted terrace lit by its shader, rising embers, twinkling
// stars. Drawn first in every frame, in window points.
#pragma once

#include "common/screen_layout.h"
#include "screen/resources.h"

#include <expected>
#include <string_view>

namespace qlm::screen {

// Sources of the "observatory lighting" material.
std::string_view background_vertex_source();
std::string_view background_fragment_source();

// The backdrop's material from these sources; a build failure reads "observatory
// lighting: " and the driver's text.
std::expected<shell::Material, Message> load_background_material(std::string_view vertex, std::string_view fragment);

// Picture, embers and stars for one frame at time `seconds`.
void draw_background(const ScreenResources& resources, const ScreenLayout& layout, float seconds);

// The two halves of draw_background: the lit picture, then the embers and stars over it.
void draw_backdrop_picture(const ScreenResources& resources, const ScreenLayout& layout, float seconds);
void draw_embers_and_stars(const ScreenLayout& layout, float seconds);

// Where star `i` (0..4) of the backdrop lies in window points for this crop.
shell::Vec2 background_star_position(const ScreenLayout& layout, int i);

}  // namespace qlm::screen
