// Text recipes over the shell's fonts; the layout decisions live in text_layout.cpp.
#include "screen/text.h"

#include "screen/palette.h"
#include "screen/text_layout.h"
#include "shell/draw.h"
#include "shell/window.h"

#include <algorithm>

namespace qlm::screen {

float text_width(const shell::Font& font, std::string_view text, int size) {
    if (text.empty() || size < 1) return 0;
    return shell::measure_text(font, text, size, 1.0f).width;
}

void draw_crisp_text(std::string_view text, const shell::Font& font, float x, float y, float size, shell::Color color) {
    const CrispPlacement p = crisp_placement(x, y, size, shell::device_pixel_size(), shell::display_scale());
    if (p.font_size < 1 || text.empty()) return;
    shell::draw_text(font, text, {p.x, p.y}, p.font_size, p.scale, color);
}

void draw_fitted_text(std::string_view text, const shell::Font& font, float base_size, float limit, TextAnchor anchor,
                      float anchor_x, float y, shell::Color color) {
    const int size = static_cast<int>(base_size);
    if (text.empty() || size < 1) return;
    const shell::TextMetrics m = shell::measure_text(font, text, size, 1.0f);
    const float k = fitted_scale(m.width, limit);
    if (!(k > 0)) return;
    const float x0 = anchor == TextAnchor::Left ? anchor_x : anchor_x - m.width * k / 2;
    const float baseline = y + (m.baseline - m.height / 2) * k;
    shell::draw_text(font, text, {x0, baseline + 1.5f}, size, k, INK);
    shell::draw_text(font, text, {x0, baseline}, size, k, color);
}

float draw_wrapped_text(const shell::Font& font, std::string_view text, float x, float y, float limit) {
    const WrappedParagraph paragraph =
        wrap_paragraph(text, limit, [&font](std::string_view t, int size) { return text_width(font, t, size); });
    const float step = static_cast<float>(paragraph.size + 5);
    std::size_t drawn = std::min<std::size_t>(paragraph.lines.size(), 3);
    for (std::size_t i = 0; i < drawn; ++i)
        draw_crisp_text(paragraph.lines[i], font, x, y + step * static_cast<float>(i),
                        static_cast<float>(paragraph.size), LILAC);
    return y + static_cast<float>(drawn) * step;
}

void draw_message_line(const shell::Font& font, std::string_view text, float y) {
    if (text.empty()) return;
    const int size = message_line_size(text, [&font](std::string_view t, int s) { return text_width(font, t, s); });
    draw_crisp_text(text, font, 56, y, static_cast<float>(size), SALMON);
}

}  // namespace qlm::screen
