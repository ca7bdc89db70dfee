// TrueType text (FreeType): fonts from bytes, measuring, drawing and the glyph caches.
// Glyphs are rasterised per (font, device pixel size) on first use or ahead of time with
// prefill_glyphs; a font size F at scale k is drawn F * k units tall and rasterised at
// ceil(F * display scale) device pixels.
#pragma once

#include "common/message.h"
#include "shell/types.h"

#include <expected>
#include <memory>
#include <span>
#include <string_view>

namespace qlm::shell {

struct FontObject;
struct ShellAccess;

// A parsed TrueType font with its glyph caches; move-only.
class Font {
public:
    Font();
    ~Font();
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;

    bool valid() const;

private:
    friend struct ShellAccess;
    std::unique_ptr<FontObject> object_;
};

// Parses a TrueType font from bytes (copied); fails on anything FreeType cannot read.
std::expected<Font, Message> load_font(std::span<const unsigned char> bytes);
// The font built into the program, always available once a window is open.
const Font& builtin_font();

// Size of a text's box: the font's line from ascender to descender, advance widths across.
struct TextMetrics {
    float width = 0;
    float height = 0;
    float baseline = 0;  // distance from the top of the box to the baseline
};

// Measures `text` at font size `size` (integer, >= 1) and `scale`, in the units drawing
// at that size and scale uses.
TextMetrics measure_text(const Font& font, std::string_view text, int size, float scale);
// Draws `text` with its baseline starting at (x, baseline_y) in the current camera's units.
void draw_text(const Font& font, std::string_view text, Vec2 baseline_origin, int size, float scale, Color color);
// Rasterises the glyphs of `characters` into the cache for `device_pixel_size` ahead of use.
void prefill_glyphs(const Font& font, int device_pixel_size, std::string_view characters);
// The device pixel size font size `size` is rasterised at: ceil(size * display scale).
int raster_size(int size);

// The 95 printable ASCII characters, 0x20 to 0x7E.
inline constexpr std::string_view PRINTABLE_ASCII =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

}  // namespace qlm::shell
