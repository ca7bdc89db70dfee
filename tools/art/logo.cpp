// The word-mark and the window icon: the serif letters rasterised large, then gilded with
// a bevel, a dark rim and a soft glow, and set between a gold flourish and stars.
#include "scenes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string_view>

namespace art {

namespace {

// A single-channel coverage map.
struct Mask {
    int width = 0, height = 0;
    std::vector<float> v;
    Mask(int w, int h) : width(w), height(h), v(static_cast<std::size_t>(w) * h, 0.0f) {}
    float at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return v[static_cast<std::size_t>(y) * width + x];
    }
    // Bilinear sample at a fractional position.
    float sample(float x, float y) const {
        int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        float fx = x - ix, fy = y - iy;
        return lerp(lerp(at(ix, iy), at(ix + 1, iy), fx), lerp(at(ix, iy + 1), at(ix + 1, iy + 1), fx), fy);
    }
};

// Renders `text` with the font at `pixel_size`, centred in a w x h mask at `baseline`.
// The size shrinks until the word fits `max_width`; `size_out` reports the size used.
std::optional<Mask> rasterise(const std::string& font_path, std::string_view text, int pixel_size, int w, int h,
                              float baseline, float tracking, float max_width, int* size_out = nullptr) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return std::nullopt;
    FT_Face face;
    if (FT_New_Face(lib, font_path.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        return std::nullopt;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));
    auto advance_of = [&](char ch) {
        FT_Load_Char(face, static_cast<FT_ULong>(ch), FT_LOAD_DEFAULT);
        return face->glyph->advance.x / 64.0f;
    };
    auto measure = [&] {
        float total = 0;
        for (char ch : text) total += advance_of(ch) + tracking;
        return total - tracking;
    };
    float total = measure();
    if (total > max_width) {
        pixel_size = static_cast<int>(pixel_size * max_width / total);
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));
        total = measure();
    }
    if (size_out) *size_out = pixel_size;
    Mask mask(w, h);
    float pen = (w - total) / 2;
    for (char ch : text) {
        FT_Load_Char(face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER);
        FT_GlyphSlot g = face->glyph;
        int ox = static_cast<int>(std::lround(pen)) + g->bitmap_left;
        int oy = static_cast<int>(baseline) - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                int x = ox + static_cast<int>(col), y = oy + static_cast<int>(r);
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                float a = g->bitmap.buffer[r * g->bitmap.pitch + col] / 255.0f;
                float& dst = mask.v[static_cast<std::size_t>(y) * w + x];
                dst = std::max(dst, a);
            }
        pen += g->advance.x / 64.0f + tracking;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return mask;
}

// Separable box blur, run three times (close to a Gaussian).
Mask blur(const Mask& in, int radius) {
    Mask a = in, b = in;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < a.height; ++y) {
            float acc = 0;
            for (int x = -radius; x <= radius; ++x) acc += a.at(x, y);
            for (int x = 0; x < a.width; ++x) {
                b.v[static_cast<std::size_t>(y) * a.width + x] = acc / (2 * radius + 1);
                acc += a.at(x + radius + 1, y) - a.at(x - radius, y);
            }
        }
        for (int x = 0; x < a.width; ++x) {
            float acc = 0;
            for (int y = -radius; y <= radius; ++y) acc += b.at(x, y);
            for (int y = 0; y < a.height; ++y) {
                a.v[static_cast<std::size_t>(y) * a.width + x] = acc / (2 * radius + 1);
                acc += b.at(x, y + radius + 1) - b.at(x, y - radius);
            }
        }
    }
    return a;
}

// Grows the shape by `radius` pixels (a round max filter on the coverage).
Mask dilate(const Mask& in, int radius) {
    Mask out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            float m = 0;
            for (int dy = -radius; dy <= radius && m < 1; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    float d = length(static_cast<float>(dx), static_cast<float>(dy));
                    if (d > radius + 0.5f) continue;
                    float edge = clamp01(radius + 0.5f - d);
                    m = std::max(m, in.at(x + dx, y + dy) * edge);
                }
            out.v[static_cast<std::size_t>(y) * in.width + x] = m;
        }
    return out;
}

// Composites `c` with alpha `a` over the RGBA pixel `p` (straight alpha).
void over(float* p, Rgb c, float a) {
    float out_a = a + p[3] * (1 - a);
    if (out_a <= 0) return;
    Rgb below{p[0], p[1], p[2]};
    Rgb mixed = (c * a + below * (p[3] * (1 - a))) * (1 / out_a);
    p[0] = mixed.r;
    p[1] = mixed.g;
    p[2] = mixed.b;
    p[3] = out_a;
}

// Gilded letters: bevel light from the top-left over a warm gold ramp.
Rgb gold_at(const Mask& height, int x, int y, float top, float bottom) {
    float gx = height.at(x + 1, y) - height.at(x - 1, y);
    float gy = height.at(x, y + 1) - height.at(x, y - 1);
    float light = clamp01(0.5f - 2.2f * (gx * 0.6f + gy * 0.8f));
    float t = clamp01((y - top) / (bottom - top));
    Rgb ramp = t < 0.5f ? mix(hex(0xfff3c4), hex(0xf2c46c), t * 2) : mix(hex(0xf2c46c), hex(0xa4652c), (t - 0.5f) * 2);
    Rgb c = ramp * (0.65f + 0.7f * light);
    c = c + hex(0xffffff) * (0.35f * smoothstep(0.75f, 1.0f, light));
    return c;
}

void star(Canvas& canvas, float cx, float cy, float size, float alpha) {
    for (int y = static_cast<int>(cy - size - 2); y <= static_cast<int>(cy + size + 2); ++y)
        for (int x = static_cast<int>(cx - size - 2); x <= static_cast<int>(cx + size + 2); ++x) {
            if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) continue;
            float dx = std::abs(x + 0.5f - cx), dy = std::abs(y + 0.5f - cy);
            // Four slim arms: |dx|/size + |dy|/(0.2 size) <= 1 or the same turned.
            float arm = std::min(dx / size + dy / (0.2f * size), dy / size + dx / (0.2f * size)) - 1;
            float a = cover(arm * size * 0.25f, 0.8f) * alpha;
            over(&canvas.pixels[(static_cast<std::size_t>(y) * canvas.width + x) * 4], hex(0xffdc8a), a);
        }
}

}  // namespace

std::optional<Canvas> paint_logo(const std::string& font_path) {
    const int w = 1100, h = 440;
    int used = 0;
    auto letters = rasterise(font_path, "Quellmoor", 232, w, h, 272, 3, 960, &used);
    if (!letters) return std::nullopt;
    Mask rim = dilate(*letters, 7);
    Mask shadow = blur(dilate(*letters, 9), 10);
    Mask halo = blur(*letters, 26);
    Mask bevel = blur(*letters, 3);
    Mask line = dilate(*letters, 3);
    Canvas canvas(w, h);
    float top = 272 - used * 0.74f, bottom = 276;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = &canvas.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            p[3] = 0;
            over(p, hex(0xffb45c), 0.45f * halo.at(x, y));
            over(p, hex(0x0c0612), 0.75f * shadow.at(x - 3, y - 7));
            over(p, hex(0x2a1418), rim.at(x, y));
            // A thin gold line inside the dark rim.
            over(p, hex(0xc8934f), line.at(x, y));
            over(p, gold_at(bevel, x, y, top, bottom), letters->at(x, y));
        }
    // The flourish under the word: a tapering gold rule with a diamond at its middle.
    for (int y = 318; y < 352; ++y)
        for (int x = 120; x < 980; ++x) {
            float u = std::abs(x - 550.0f) / 430;
            float half = lerp(2.6f, 0.3f, u);
            float d = std::abs(y + 0.5f - 334) - half;
            float a = cover(d, 0.9f) * (1 - smoothstep(0.9f, 1.0f, u));
            float diamond = std::abs(x + 0.5f - 550) + std::abs(y + 0.5f - 334) - 12;
            float gem = std::abs(x + 0.5f - 550) + std::abs(y + 0.5f - 334) - 7;
            float* p = &canvas.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            over(p, hex(0x2a1418), cover(diamond - 3, 0.9f) * 0.9f);
            over(p, mix(hex(0xfff0b8), hex(0xc08040), u), std::max(a, cover(diamond, 0.9f)));
            over(p, hex(0x8e1231), cover(gem, 0.9f));
            over(p, hex(0xee3551), cover(gem + 3.5f, 0.9f));
        }
    star(canvas, 162, 334, 13, 1);
    star(canvas, 938, 334, 13, 1);
    star(canvas, 112, 112, 18, 0.95f);
    star(canvas, 1000, 96, 12, 0.8f);
    star(canvas, 1040, 140, 7, 0.7f);
    return canvas;
}

std::optional<Canvas> paint_icon(const std::string& font_path) {
    const int size = 256;
    auto letter = rasterise(font_path, "Q", 190, size, size, 186, 0, 200);
    if (!letter) return std::nullopt;
    Mask rim = dilate(*letter, 8);
    Mask bevel = blur(*letter, 3);
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float* p = &canvas.pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            p[3] = 0;
            // A round violet seal with a gold rim.
            float d = length(x + 0.5f - 128, y + 0.5f - 128);
            over(p, hex(0xf7d690), cover(d - 124, 1.2f));
            over(p, hex(0x9d6939), cover(d - 117, 1.2f));
            Rgb field = mix(hex(0x40273a), hex(0x160d21), smoothstep(20, 236, static_cast<float>(y)));
            over(p, field, cover(d - 112, 1.2f));
            over(p, hex(0x1a0e16), rim.at(x, y));
            over(p, gold_at(bevel, x, y, 60, 200), letter->at(x, y));
        }
    star(canvas, 196, 62, 24, 1);
    return canvas;
}

}  // namespace art
