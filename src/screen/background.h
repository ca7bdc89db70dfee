// The living backdrop: the painted terrace lit by its shader, rising embers, twinkling
// stars. Drawn first in every frame, in window points.
#pragma once

#include "common/screen_layout.h"
#include "screen/resources.h"

#include <expected>
#include <string_view>
#include <vector>

namespace qlm::screen {

// Sources of the "observatory lighting" material.
std::string_view background_vertex_source();
std::string_view background_fragment_source();

// The backdrop's material from these sources; a build failure reads "observatory
// lighting: " and the driver's text.
std::expected<shell::Material, Message> load_background_material(std::string_view vertex, std::string_view fragment);

// Picture, embers and stars for one frame at time `seconds`.
void draw_background(const ScreenResources& resources, const ScreenLayout& layout, float seconds);

// How the lit picture is drawn: every pixel through the lighting material, or the plain
// picture with its bottom fade and the material only over the lights' boxes (within a few
// levels of the first; a software renderer pays for every pixel the material covers).
enum class BackdropLighting { whole_picture, light_boxes };

// The window cut into rectangles that do not overlap: `lit` where the lighting can change the
// picture by half a level or more for this crop (rounded out to whole points), `plain` the rest.
struct BackdropSplit {
    std::vector<shell::Rect> lit, plain;
};
BackdropSplit split_backdrop(const ScreenLayout& layout);

// The two halves of draw_background: the lit picture, then the embers and stars over it.
// Without `lighting`, light boxes on a software renderer, the whole picture on a GPU.
void draw_backdrop_picture(const ScreenResources& resources, const ScreenLayout& layout, float seconds);
void draw_backdrop_picture(const ScreenResources& resources, const ScreenLayout& layout, float seconds,
                           BackdropLighting lighting);
void draw_embers_and_stars(const ScreenLayout& layout, float seconds);

// The lit tiles grouped into regions that light together: tiles that touch share a region,
// so a region drawn on its own at another moment shows no seam at its edge (the light there
// is under half a level).
std::vector<std::vector<shell::Rect>> lit_regions(const BackdropSplit& split);

// A software renderer's kept backdrop brings one region up to date per frame at most, and
// none younger than this, so no frame pays for the whole lit picture.
inline constexpr float AMBIENT_INTERVAL = 1.0f / 30;

// Brings `kept` up to date for this frame: its oldest region when due, the whole picture when
// the window's size or crop changed or the clock went back. False when no off-screen target
// can be had. Leaves drawing in the window with the default camera.
bool update_kept_backdrop(KeptBackdrop& kept, const ScreenResources& resources, const ScreenLayout& layout, float seconds);
// Draws the kept picture over the window.
void show_kept_backdrop(const KeptBackdrop& kept, const ScreenLayout& layout);
// Both; false, with nothing drawn, when no off-screen target can be had.
bool draw_kept_backdrop(KeptBackdrop& kept, const ScreenResources& resources, const ScreenLayout& layout, float seconds);

// Where star `i` (0..4) of the backdrop lies in window points for this crop.
shell::Vec2 background_star_position(const ScreenLayout& layout, int i);

}  // namespace qlm::screen
