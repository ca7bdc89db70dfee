// The player's look: nine small indices read from the game's settings line "appearance=",
// and the palettes they select. The launcher only reads the record; the game writes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qlm::appearance {

// Nine unsigned indices, in the order of the numbers on the settings line.
struct Appearance {
    std::uint64_t skin = 2;             // skin-tone palette (0-7)
    std::uint64_t hair_style = 0;       // hair shape, 5 is none (0-5)
    std::uint64_t hair_colour = 1;      // hair-colour palette (0-7)
    std::uint64_t outfit = 0;           // trim metal and cut (0-3)
    std::uint64_t robe_colour = 0;      // cloth palette, also picks the lining (0-7)
    std::uint64_t headwear = 0;         // pointed, tall, feathered cap, circlet, none (0-4)
    std::uint64_t headwear_colour = 0;  // cloth palette (0-7)
    std::uint64_t wand = 0;             // wand style (0-4)
    std::uint64_t glow_colour = 0;      // glow palette, also picks the eye colour (0-7)
    friend constexpr bool operator==(const Appearance&, const Appearance&) = default;
};

// Field numbers of Appearance, in settings-line order.
enum class AppearanceField : std::size_t {
    skin, hair_style, hair_colour, outfit, robe_colour, headwear, headwear_colour, wand,
    glow_colour,
};

inline constexpr std::size_t APPEARANCE_FIELD_COUNT = 9;

// Accepted values per field are 0 up to (not including) these counts.
inline constexpr std::array<std::uint64_t, APPEARANCE_FIELD_COUNT> APPEARANCE_OPTION_COUNTS = {
    8, 6, 8, 4, 8, 5, 8, 5, 8};

// (2, 0, 1, 0, 0, 0, 0, 0, 0): what every missing or rejected number falls back to.
inline constexpr Appearance DEFAULT_APPEARANCE{};

// Palettes, 0xRRGGBB in index order.
inline constexpr std::array<std::uint32_t, 8> SKIN_TONES = {
    0xFFDFC1, 0xF5BC91, 0xE4A272, 0xCC885B, 0xA96745, 0x834732, 0x603827, 0x402524};
inline constexpr std::array<std::uint32_t, 8> HAIR_COLOURS = {
    0x211A2C, 0x49291E, 0xA85C2D, 0xE67B4C, 0xF6CA71, 0xEDE5EC, 0xC384EA, 0x59CEB9};
inline constexpr std::array<std::uint32_t, 8> CLOTH_COLOURS = {
    0x6541BC, 0xBC3658, 0x248C83, 0x3974CB, 0xDE7840, 0x41435C, 0xEABDDA, 0xEAE2C6};
inline constexpr std::array<std::uint32_t, 8> GLOW_COLOURS = {
    0x85EFFF, 0x76FFBE, 0xFFDF69, 0xFF8847, 0xFF5079, 0xFDA3E5, 0xB58AFF, 0xFFFFFF};
inline constexpr std::array<std::uint32_t, 4> TRIM_METALS = {0xFFCE68, 0xFFDA87, 0xEDA560, 0xC5E7FF};

// The record read from the text after "appearance=": comma-separated plain unsigned decimal
// numbers (an optional "+", digits only, fitting 64 bits) below each field's option count;
// anything else keeps that field's default, numbers after the ninth are ignored. Never fails.
Appearance parse_appearance(std::string_view text);

// Field `field` of the record by number.
std::uint64_t field_value(const Appearance& appearance, AppearanceField field);

// The palette colour a field selects: skin tone, hair colour, cloth (robe and headwear) or
// glow; none for the fields without a palette. Indices must respect the option counts.
std::optional<std::uint32_t> appearance_colour(const Appearance& appearance, AppearanceField field);

// Darker lining of a robe colour (a cloth palette entry); any other colour gives 0x63577D.
std::uint32_t robe_lining(std::uint32_t robe_rgb);

// Trim metal of the outfit (fittings, buckles, hems).
std::uint32_t trim_colour(const Appearance& appearance);

}  // namespace qlm::appearance
