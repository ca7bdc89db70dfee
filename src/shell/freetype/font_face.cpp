// Font faces over FreeType, hinted as FreeType does by default.
#include "shell/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace qlm::shell {

namespace {

FT_Library library() {
    // Lives as long as the process: fonts may outlive any window.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

}  // namespace

struct FontFace::Native {
    std::vector<unsigned char> bytes;  // FreeType reads from here for the face's lifetime
    FT_Face face = nullptr;
    int size = 0;

    Native() = default;
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native() {
        if (face) FT_Done_Face(face);
    }

    // Changing the size runs the font's hinting set-up again: only do it when it changes.
    void use_size(int raster) {
        if (size == raster) return;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(raster));
        size = raster;
    }
};

FontFace::FontFace(std::unique_ptr<Native> native) : native_(std::move(native)) {}
FontFace::FontFace(FontFace&&) noexcept = default;
FontFace& FontFace::operator=(FontFace&&) noexcept = default;
FontFace::~FontFace() = default;

std::expected<FontFace, Message> FontFace::load(std::span<const unsigned char> bytes) {
    FT_Library lib = library();
    if (!lib) return std::unexpected(Message("The font system could not start."));
    if (bytes.empty()) return std::unexpected(Message(FONT_NOT_READABLE));
    auto native = std::make_unique<Native>();
    native->bytes.assign(bytes.begin(), bytes.end());
    if (FT_New_Memory_Face(lib, native->bytes.data(), static_cast<FT_Long>(native->bytes.size()), 0, &native->face) != 0) {
        native->face = nullptr;
        return std::unexpected(Message(FONT_NOT_READABLE));
    }
    if (!FT_IS_SCALABLE(native->face)) return std::unexpected(Message("The font file has no scalable outlines."));
    FT_Select_Charmap(native->face, FT_ENCODING_UNICODE);
    return FontFace(std::move(native));
}

FaceMetrics FontFace::metrics(int raster) {
    native_->use_size(raster);
    const auto& metrics = native_->face->size->metrics;
    return {static_cast<float>(metrics.ascender) / 64.0f, static_cast<float>(metrics.descender) / 64.0f};
}

bool FontFace::glyph(char32_t code_point, int raster, bool rasterise, GlyphRaster& out) {
    native_->use_size(raster);
    FT_Face face = native_->face;
    if (FT_Load_Char(face, code_point, rasterise ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    out.advance = static_cast<float>(slot->advance.x) / 64.0f;
    if (!rasterise) return true;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int row = 0; row < out.height; ++row) {
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::uint8_t* dst = &out.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(out.width)];
        for (int col = 0; col < out.width; ++col)
            dst[col] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[col / 8] >> (7 - col % 8)) & 1 ? 255 : 0) : src[col];
    }
    return true;
}

}  // namespace qlm::shell
