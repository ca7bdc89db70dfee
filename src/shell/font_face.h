// Inside the shell only: a parsed TrueType font and its glyph rasteriser, one file per
// font library; the glyph atlas and text layout over it (text.cpp) are shared.
#pragma once

#include "common/message.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

namespace qlm::shell {

// What load says of bytes its font library cannot read as a font, whichever library it is.
inline constexpr const char* FONT_NOT_READABLE = "The font file is not a font this program can read.";

// Line metrics at one raster size, in raster pixels; the descender is negative.
struct FaceMetrics {
    float ascender = 0;
    float descender = 0;
};

// One glyph at one raster size. Coverage is 8 bits a pixel, width * height bytes, rows
// top to bottom, and only there when the glyph was rasterised.
struct GlyphRaster {
    float advance = 0;  // raster pixels
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> coverage;
};

class FontFace {
public:
    FontFace(FontFace&&) noexcept;
    FontFace& operator=(FontFace&&) noexcept;
    ~FontFace();

    // Parses `bytes` (copied); a fixed text when the library cannot read them as a font.
    static std::expected<FontFace, Message> load(std::span<const unsigned char> bytes);

    FaceMetrics metrics(int raster);
    // Loads the glyph of `code_point` at `raster` pixels, with its coverage when `rasterise`;
    // false when the font cannot load it.
    bool glyph(char32_t code_point, int raster, bool rasterise, GlyphRaster& out);

private:
    struct Native;  // the font library's face, defined by the backend
    explicit FontFace(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

}  // namespace qlm::shell
