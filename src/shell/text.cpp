// TrueType text over the font backend (shell/font_face.h). Glyphs are rasterised once per
// (font, device pixel size) into shared atlas pages; every page keeps a white block so
// shapes drawn between words stay in the same batch as the text.
#include "common/embed.h"
#include "shell/context.h"
#include "shell/font_face.h"
#include "shell/text.h"
#include "shell/window.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

QLM_EMBEDDED_DECLARE(builtin_font);

namespace qlm::shell {

namespace {

constexpr int PAGE_SIZE = 1024;
// Rasters above this are drawn scaled up; a glyph must always fit on a page.
constexpr int MAX_RASTER = 256;

struct Glyph {
    float advance = 0;  // in raster pixels
    int left = 0, top = 0, width = 0, height = 0;
    bool rasterised = false;
    const TextureObject* page = nullptr;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

struct GlyphCache {
    std::unordered_map<char32_t, Glyph> glyphs;
    float ascender = 0, descender = 0;  // raster pixels, descender negative
    std::uint64_t generation = 0;
};

struct AtlasPage {
    Texture texture;
    int x = 0, y = 0, shelf = 0;
    // A copy of the page; new glyphs land here and go up as one band of rows before the
    // next draw, because one upload per glyph costs far more than the rasterising.
    std::vector<unsigned char> pixels;
    int dirty_top = PAGE_SIZE, dirty_bottom = 0;
};

std::vector<std::unique_ptr<AtlasPage>> pages;

AtlasPage* add_page() {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(PAGE_SIZE) * PAGE_SIZE * 4, 0);
    // The white block: texels (1..2, 1..2), sampled in its middle so filtering stays white.
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x) std::fill_n(&pixels[(static_cast<std::size_t>(y) * PAGE_SIZE + x) * 4], 4, 255);
    auto texture = load_texture_rgba(PAGE_SIZE, PAGE_SIZE, pixels);
    if (!texture) return nullptr;
    auto page = std::make_unique<AtlasPage>();
    page->texture = std::move(*texture);
    page->pixels = std::move(pixels);
    TextureObject* object = ShellAccess::of(page->texture);
    object->has_white = true;
    object->white_uv = {2.0f / PAGE_SIZE, 2.0f / PAGE_SIZE};
    page->x = 4;
    page->y = 1;
    page->shelf = 3;
    pages.push_back(std::move(page));
    return pages.back().get();
}

// Room for a w x h glyph with a clear texel around it, so filtering never bleeds.
AtlasPage* place(int w, int h, int& x, int& y) {
    int pw = w + 1, ph = h + 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        AtlasPage* page = pages.empty() ? add_page() : pages.back().get();
        if (!page) return nullptr;
        if (page->x + pw > PAGE_SIZE) {
            page->y += page->shelf;
            page->x = 1;
            page->shelf = 0;
        }
        if (page->y + ph <= PAGE_SIZE) {
            x = page->x;
            y = page->y;
            page->x += pw;
            page->shelf = std::max(page->shelf, ph);
            return page;
        }
        if (!add_page()) return nullptr;
    }
    return nullptr;
}

char32_t next_code_point(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

}  // namespace

struct FontObject {
    FontFace face;
    std::map<int, GlyphCache> caches;
    GlyphRaster raster_buffer;  // reused, so each new glyph does not allocate

    GlyphCache& cache(int raster) {
        GlyphCache& c = caches[raster];
        if (c.generation != context_generation()) {
            // A new window means new atlas pages: keep metrics, forget rasters.
            for (auto& [cp, glyph] : c.glyphs) glyph.rasterised = false;
            c.generation = context_generation();
        }
        if (c.ascender == 0 && c.descender == 0) {
            FaceMetrics metrics = face.metrics(raster);
            c.ascender = metrics.ascender;
            c.descender = metrics.descender;
        }
        return c;
    }

    const Glyph& glyph(GlyphCache& c, int raster, char32_t cp, bool need_raster) {
        auto [it, added] = c.glyphs.try_emplace(cp);
        Glyph& g = it->second;
        if (!added && (g.rasterised || !need_raster)) return g;
        bool can_raster = need_raster && window_is_open();
        GlyphRaster& loaded = raster_buffer;
        if (!face.glyph(cp, raster, can_raster, loaded)) return g;
        g.advance = loaded.advance;
        if (!can_raster) return g;
        g.rasterised = true;
        g.left = loaded.left;
        g.top = loaded.top;
        g.width = loaded.width;
        g.height = loaded.height;
        if (g.width == 0 || g.height == 0 || g.width > PAGE_SIZE - 2 || g.height > PAGE_SIZE - 2) {
            g.width = g.height = 0;
            return g;
        }
        int x = 0, y = 0;
        AtlasPage* page = place(g.width, g.height, x, y);
        if (!page) {
            g.width = g.height = 0;
            return g;
        }
        for (int row = 0; row < g.height; ++row) {
            const std::uint8_t* src = &loaded.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(g.width)];
            unsigned char* dst = &page->pixels[(static_cast<std::size_t>(y + row) * PAGE_SIZE + static_cast<std::size_t>(x)) * 4];
            for (int col = 0; col < g.width; ++col, dst += 4) {
                dst[0] = dst[1] = dst[2] = 255;
                dst[3] = src[col];
            }
        }
        page->dirty_top = std::min(page->dirty_top, y);
        page->dirty_bottom = std::max(page->dirty_bottom, y + g.height);
        const TextureObject* texture = ShellAccess::of(page->texture);
        g.page = texture;
        g.u0 = static_cast<float>(x) / PAGE_SIZE;
        g.v0 = static_cast<float>(y) / PAGE_SIZE;
        g.u1 = static_cast<float>(x + g.width) / PAGE_SIZE;
        g.v1 = static_cast<float>(y + g.height) / PAGE_SIZE;
        return g;
    }
};

Font ShellAccess::make_font(std::unique_ptr<FontObject> o) {
    Font f;
    f.object_ = std::move(o);
    return f;
}

Font::Font() = default;
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
bool Font::valid() const { return object_ != nullptr; }

void text_start() { pages.clear(); }

void upload_glyphs() {
    for (auto& page : pages) {
        if (page->dirty_top >= page->dirty_bottom) continue;
        glBindTexture(GL_TEXTURE_2D, ShellAccess::of(page->texture)->id);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, page->dirty_top, PAGE_SIZE, page->dirty_bottom - page->dirty_top, GL_RGBA,
                        GL_UNSIGNED_BYTE, &page->pixels[static_cast<std::size_t>(page->dirty_top) * PAGE_SIZE * 4]);
        page->dirty_top = PAGE_SIZE;
        page->dirty_bottom = 0;
    }
}

void text_stop() {
    for (auto& page : pages) forget_texture(ShellAccess::of(page->texture)->id);
    pages.clear();
}

const TextureObject* white_texture() {
    if (pages.empty() && !add_page()) return nullptr;
    return ShellAccess::of(pages.front()->texture);
}

std::expected<Font, Message> load_font(std::span<const unsigned char> bytes) {
    auto face = FontFace::load(bytes);
    if (!face) return std::unexpected(face.error());
    return ShellAccess::make_font(std::make_unique<FontObject>(std::move(*face)));
}

const Font& builtin_font() {
    // Kept for the whole process and never destroyed, so no exit-time order can bite.
    static const Font* font = [] {
        auto loaded = load_font(QLM_EMBEDDED(builtin_font));
        return loaded ? new Font(std::move(*loaded)) : new Font();
    }();
    return *font;
}

int raster_size(int size) {
    if (size <= 0) return 0;
    return static_cast<int>(std::ceil(static_cast<float>(size) * display_scale() - 1e-4f));
}

namespace {

// Raster size actually used and drawing units per raster pixel.
bool raster_for(int size, float scale, int& raster, float& unit) {
    if (size <= 0 || !std::isfinite(scale)) return false;
    raster = std::clamp(raster_size(size), 1, MAX_RASTER);
    unit = static_cast<float>(size) * scale / static_cast<float>(raster);
    return true;
}

}  // namespace

TextMetrics measure_text(const Font& font, std::string_view text, int size, float scale) {
    FontObject* f = ShellAccess::of(font);
    int raster = 0;
    float unit = 0;
    if (!f || !raster_for(size, scale, raster, unit)) return {};
    GlyphCache& cache = f->cache(raster);
    float advance = 0;
    for (std::size_t i = 0; i < text.size();) advance += f->glyph(cache, raster, next_code_point(text, i), false).advance;
    return {advance * unit, (cache.ascender - cache.descender) * unit, cache.ascender * unit};
}

void draw_text(const Font& font, std::string_view text, Vec2 origin, int size, float scale, Color color) {
    FontObject* f = ShellAccess::of(font);
    int raster = 0;
    float unit = 0;
    if (!f || !window_is_open() || !raster_for(size, scale, raster, unit)) return;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return;
    GlyphCache& cache = f->cache(raster);
    float pen = origin.x;
    for (std::size_t i = 0; i < text.size();) {
        const Glyph& g = f->glyph(cache, raster, next_code_point(text, i), true);
        if (g.width > 0 && g.page) {
            float x0 = pen + static_cast<float>(g.left) * unit, y0 = origin.y - static_cast<float>(g.top) * unit;
            float x1 = x0 + static_cast<float>(g.width) * unit, y1 = y0 + static_cast<float>(g.height) * unit;
            StreamVertex v[6] = {
                {x0, y0, 0, g.u0, g.v0, color.r, color.g, color.b, color.a},
                {x1, y0, 0, g.u1, g.v0, color.r, color.g, color.b, color.a},
                {x1, y1, 0, g.u1, g.v1, color.r, color.g, color.b, color.a},
                {x0, y0, 0, g.u0, g.v0, color.r, color.g, color.b, color.a},
                {x1, y1, 0, g.u1, g.v1, color.r, color.g, color.b, color.a},
                {x0, y1, 0, g.u0, g.v1, color.r, color.g, color.b, color.a},
            };
            push_vertices(g.page, v, 6);
        }
        pen += g.advance * unit;
    }
}

void prefill_glyphs(const Font& font, int device_pixel_size, std::string_view characters) {
    FontObject* f = ShellAccess::of(font);
    if (!f || !window_is_open() || device_pixel_size <= 0) return;
    int raster = std::min(device_pixel_size, MAX_RASTER);
    GlyphCache& cache = f->cache(raster);
    for (std::size_t i = 0; i < characters.size();) f->glyph(cache, raster, next_code_point(characters, i), true);
    upload_glyphs();
}

}  // namespace qlm::shell
