// Text layout rules: the wrapping loop, size step-downs, fitting and pixel snapping.
#include "screen/text_layout.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>

namespace qlm::screen {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trim_front(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    return text;
}

}  // namespace

std::vector<std::string> split_lines(std::string_view text, float limit, int size, const MeasureWidth& measure) {
    std::vector<std::string> lines;
    std::string_view rest = trim(text);
    while (!rest.empty() && lines.size() < 4) {
        std::size_t end = rest.size();
        for (;;) {
            if (measure(rest.substr(0, end), size) <= limit) break;
            std::size_t space = rest.substr(0, end).rfind(' ');
            end = space != std::string_view::npos ? space : end - 1;
            if (end <= 1) {
                end = 1;
                break;
            }
        }
        lines.emplace_back(rest.substr(0, end));
        rest = trim_front(rest.substr(end));
    }
    return lines;
}

WrappedParagraph wrap_paragraph(std::string_view text, float limit, const MeasureWidth& measure) {
    WrappedParagraph paragraph;
    paragraph.size = 15;
    for (;;) {
        paragraph.lines = split_lines(text, limit, paragraph.size, measure);
        if (paragraph.lines.size() <= 3 || paragraph.size < 12) return paragraph;
        --paragraph.size;
    }
}

int message_line_size(std::string_view text, const MeasureWidth& measure) {
    for (int size : {13, 12, 11})
        if (measure(text, size) <= 288) return size;
    return 10;
}

float fitted_scale(float width, float limit) { return std::min(limit / std::max(width, 1.0f), 0.5f); }

float round_half_away(float v) { return std::round(v); }

CrispPlacement crisp_placement(float x, float y, float size, float pixel, float display_scale) {
    CrispPlacement placement;
    placement.x = round_half_away(x / pixel) * pixel;
    placement.y = round_half_away(y / pixel) * pixel;
    float factor = std::clamp(1.0f / (display_scale * pixel), 0.85f, 2.0f);
    float font_size = std::clamp(round_half_away(size * factor), 0.0f, 65535.0f);
    placement.font_size = static_cast<int>(font_size);
    // A zero raster size would divide by zero; such text is invisible anyway.
    placement.scale = placement.font_size > 0 ? size / static_cast<float>(placement.font_size) : 0.0f;
    return placement;
}

std::string percent_text(float progress) {
    // nearbyint follows the current rounding mode, which is to-nearest-even unless changed.
    double value = std::nearbyint(static_cast<double>(progress * 100.0f));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f%%", value);
    return buffer;
}

}  // namespace qlm::screen
