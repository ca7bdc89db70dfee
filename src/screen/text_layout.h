// Text layout rules of the launcher screen as pure functions over a measuring callback,
// so that wrapping, size choices and pixel snapping are the same on screen and in tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::screen {

// Width of `text` at integer font size `size` and scale 1, in the caller's units.
using MeasureWidth = std::function<float(std::string_view text, int size)>;

// A paragraph split into lines at one font size.
struct WrappedParagraph {
    int size = 15;                   // font size the lines were split at
    std::vector<std::string> lines;  // up to four lines taken; only the first three are drawn
};

// Splits `text` into lines of at most `limit` wide, stepping the size down from 15 to 11
// until three lines suffice.
WrappedParagraph wrap_paragraph(std::string_view text, float limit, const MeasureWidth& measure);

// Lines of `text` at one size: longest runs of whole words, over-long words cut; at most four.
std::vector<std::string> split_lines(std::string_view text, float limit, int size, const MeasureWidth& measure);

// Size of the message line: the first of 13, 12, 11 whose width fits 288 units, else 10.
int message_line_size(std::string_view text, const MeasureWidth& measure);

// Scale of fitted text measuring `width` at its base size: fits `limit`, never above 0.5.
float fitted_scale(float width, float limit);

// Where and at which raster size crisp text is drawn.
struct CrispPlacement {
    float x = 0, y = 0;  // origin snapped to whole device pixels
    int font_size = 0;   // integer font size handed to the shell
    float scale = 1;     // font scale, so that the text stays `size` units tall
};

// Crisp text of design size `size` at (x, y) when one device pixel is `pixel` drawing
// units and the display scale is `display_scale`.
CrispPlacement crisp_placement(float x, float y, float size, float pixel, float display_scale);

// "64%" for 0.64: progress x 100 with no decimals, halves to the even neighbour.
std::string percent_text(float progress);

// Rounds half away from zero, as every placement rule of the screen does.
float round_half_away(float v);

}  // namespace qlm::screen
