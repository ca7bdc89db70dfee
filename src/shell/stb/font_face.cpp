// Font faces over stb_truetype. It does no hinting, so glyph edges differ from FreeType's
// by a few levels; metrics and advances are rounded to whole pixels as FreeType rounds
// them, so that text is laid out the same. stb_truetype trusts the font's table offsets,
// so the table directory is checked against the bytes before it sees them.
#include "shell/font_face.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <cmath>

namespace qlm::shell {

namespace {

std::uint32_t read_u32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Every table of the first font in `bytes` lies inside them, and the tables stb_truetype
// reads for outlines and metrics are there.
bool tables_inside(std::span<const unsigned char> bytes) {
    if (bytes.size() < 12) return false;
    int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || static_cast<std::size_t>(offset) + 12 > bytes.size()) return false;
    const unsigned char* directory = bytes.data() + offset;
    std::size_t tables = std::size_t{directory[4]} << 8 | directory[5];
    if (static_cast<std::size_t>(offset) + 12 + tables * 16 > bytes.size()) return false;
    int required = 0;
    for (std::size_t i = 0; i < tables; ++i) {
        const unsigned char* entry = directory + 12 + i * 16;
        std::uint64_t start = read_u32(entry + 8), length = read_u32(entry + 12);
        if (start + length > bytes.size()) return false;
        std::string_view tag(reinterpret_cast<const char*>(entry), 4);
        for (std::string_view needed : {"cmap", "head", "hhea", "hmtx", "maxp"})
            if (tag == needed) ++required;
    }
    return required == 5;
}

}  // namespace

struct FontFace::Native {
    std::vector<unsigned char> bytes;  // stb_truetype reads from here for the face's lifetime
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0;  // font units

    float scale(int raster) const { return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(raster)); }
};

FontFace::FontFace(std::unique_ptr<Native> native) : native_(std::move(native)) {}
FontFace::FontFace(FontFace&&) noexcept = default;
FontFace& FontFace::operator=(FontFace&&) noexcept = default;
FontFace::~FontFace() = default;

std::expected<FontFace, Message> FontFace::load(std::span<const unsigned char> bytes) {
    if (!tables_inside(bytes)) return std::unexpected(Message(FONT_NOT_READABLE));
    auto native = std::make_unique<Native>();
    native->bytes.assign(bytes.begin(), bytes.end());
    int offset = stbtt_GetFontOffsetForIndex(native->bytes.data(), 0);
    if (!stbtt_InitFont(&native->info, native->bytes.data(), offset))
        return std::unexpected(Message(FONT_NOT_READABLE));
    if (!native->info.glyf && !native->info.cff.size)
        return std::unexpected(Message("The font file has no scalable outlines."));
    int line_gap = 0;
    stbtt_GetFontVMetrics(&native->info, &native->ascent, &native->descent, &line_gap);
    return FontFace(std::move(native));
}

FaceMetrics FontFace::metrics(int raster) {
    float scale = native_->scale(raster);
    return {std::round(static_cast<float>(native_->ascent) * scale),
            std::round(static_cast<float>(native_->descent) * scale)};
}

bool FontFace::glyph(char32_t code_point, int raster, bool rasterise, GlyphRaster& out) {
    if (raster <= 0) return false;
    const stbtt_fontinfo* info = &native_->info;
    int index = stbtt_FindGlyphIndex(info, static_cast<int>(code_point));  // 0: the font's missing-glyph box
    float scale = native_->scale(raster);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(info, index, &advance, &bearing);
    out.advance = std::round(static_cast<float>(advance) * scale);
    if (!rasterise) return true;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(info, index, scale, scale, &x0, &y0, &x1, &y1);
    out.left = x0;
    out.top = -y0;  // stb counts rows downwards from the baseline
    out.width = std::max(x1 - x0, 0);
    out.height = std::max(y1 - y0, 0);
    out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    if (out.width > 0 && out.height > 0)
        stbtt_MakeGlyphBitmap(info, out.coverage.data(), out.width, out.height, out.width, scale, scale, index);
    return true;
}

}  // namespace qlm::shell
